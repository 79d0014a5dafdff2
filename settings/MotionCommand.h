#pragma once
// The five motion command strings the control box understands, in slot order. The
// strings are the operator's code page (CP949) bytes, sent exactly as stored.
#include <array>
#include <cstddef>
#include <string>

enum class MotionCommand { DecMinus, DecPlus, RaMinus, RaPlus, Stop };

constexpr std::size_t kMotionCommandCount = 5;

// The same axis, the other way; STOP stays STOP.
constexpr MotionCommand Opposite(MotionCommand command)
{
    switch (command) {
    case MotionCommand::RaPlus: return MotionCommand::RaMinus;
    case MotionCommand::RaMinus: return MotionCommand::RaPlus;
    case MotionCommand::DecPlus: return MotionCommand::DecMinus;
    case MotionCommand::DecMinus: return MotionCommand::DecPlus;
    case MotionCommand::Stop: break;
    }
    return MotionCommand::Stop;
}

// A motion of the RA axis: the tracker's corrections of the columns, or a mount command.
constexpr bool IsRa(MotionCommand command)
{
    return command == MotionCommand::RaPlus || command == MotionCommand::RaMinus;
}

struct MotionCommandSet {
    std::array<std::string, kMotionCommandCount> strings;

    std::string& operator[](MotionCommand c) { return strings[static_cast<std::size_t>(c)]; }
    const std::string& operator[](MotionCommand c) const { return strings[static_cast<std::size_t>(c)]; }
    bool operator==(const MotionCommandSet&) const = default;
};
