#pragma once
// A copy of one INDI property as the server last told it, taken on the client library's
// thread and handed to the device's owner: plain values, nothing shared with the library.
#include <map>
#include <string>
#include <utility>
#include <vector>

// The properties every INDI device has.
inline constexpr const char* kConnection = "CONNECTION";
inline constexpr const char* kDriverInfo = "DRIVER_INFO";

enum class IndiState { Idle, Ok, Busy, Alert };

struct IndiElement {
    std::string name;
    bool on = false;      // a switch
    double number = 0.0;  // a number
    double minimum = 0.0;
    double maximum = 0.0;
    std::string text;
};

struct IndiPropertyValue {
    std::string name;
    IndiState state = IndiState::Idle;
    std::vector<IndiElement> elements;

    const IndiElement* Find(const std::string& element) const
    {
        for (const IndiElement& e : elements)
            if (e.name == element)
                return &e;
        return nullptr;
    }
};

// Every property of the device its owner uses, by name.
using IndiDeviceView = std::map<std::string, IndiPropertyValue>;

// New values for the named elements of one property, sent together.
struct IndiSwitchSet {
    std::string property;
    std::vector<std::pair<std::string, bool>> elements;
    bool operator==(const IndiSwitchSet&) const = default;
};
struct IndiNumberSet {
    std::string property;
    std::vector<std::pair<std::string, double>> elements;
    bool operator==(const IndiNumberSet&) const = default;
};
