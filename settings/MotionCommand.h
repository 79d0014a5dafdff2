#pragma once
// The five motion command strings the control box understands, in slot order. The
// strings are the operator's code page (CP949) bytes, sent exactly as stored.
#include <array>
#include <cstddef>
#include <string>

enum class MotionCommand { DecMinus, DecPlus, RaMinus, RaPlus, Stop };

constexpr std::size_t kMotionCommandCount = 5;

struct MotionCommandSet {
    std::array<std::string, kMotionCommandCount> strings;

    std::string& operator[](MotionCommand c) { return strings[static_cast<std::size_t>(c)]; }
    const std::string& operator[](MotionCommand c) const { return strings[static_cast<std::size_t>(c)]; }
    bool operator==(const MotionCommandSet&) const = default;
};
