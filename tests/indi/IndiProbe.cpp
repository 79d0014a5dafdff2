/*
 * An INDI client that watches one device on a server at 127.0.0.1. The library's newProperty and
 * updateProperty callbacks store each property's latest state, numbers, switches and texts under
 * m_mutex. They also count updates, append every switch update to a history, and wake any waiter.
 * Tests read through locked accessors or block in WaitFor until a condition on the whole map
 * holds, and they write through SetSwitches, SetNumbers and SetText. PrepareTelescope chains these
 * into connect, track and sync steps, each waiting for the driver's answer before the next.
 */
#include "tests/indi/IndiProbe.h"

#include <libindi/basedevice.h>
#include <libindi/indipropertynumber.h>
#include <libindi/indipropertyswitch.h>
#include <libindi/indipropertytext.h>

#include <cmath>

namespace {

// Returns false for a property not yet seen; a seen property with no switches counts as all off.
bool AllOff(const std::map<std::string, CIndiProbe::Value>& values, const char* property)
{
    const auto found = values.find(property);
    if (found == values.end())
        return false;
    for (const auto& [name, on] : found->second.switches)
        if (on)
            return false;
    return true;
}

}  // namespace

bool BothMotionsOff(const std::map<std::string, CIndiProbe::Value>& values)
{
    // Both motion properties must have arrived, and neither may have a switch on.
    return AllOff(values, "TELESCOPE_MOTION_WE") && AllOff(values, "TELESCOPE_MOTION_NS");
}

CIndiProbe::CIndiProbe(int port, std::string device) : m_device(std::move(device))
{
    setServer("127.0.0.1", static_cast<unsigned int>(port));
    watchDevice(m_device.c_str());
}

CIndiProbe::~CIndiProbe()
{
    // Disconnects only when a connection is still open.
    if (isServerConnected())
        disconnectServer();
}

bool CIndiProbe::Connect()
{
    return connectServer();
}

void CIndiProbe::Keep(const INDI::Property& property, bool update)
{
    // Properties of any other device are ignored.
    if (m_device != property.getDeviceName())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first sight of a property creates its entry, and later calls overwrite elements by name.
    Value& value = m_values[property.getName()];
    value.state = property.getState();
    // Only updates are counted, not the first definition.
    if (update)
        ++value.updates;
    if (property.getType() == INDI_NUMBER)
        for (const auto& n : *property.getNumber())
            value.numbers[n.getName()] = n.getValue();
    if (property.getType() == INDI_SWITCH) {
        for (const auto& s : *property.getSwitch())
            value.switches[s.getName()] = s.getState() == ISS_ON;
        if (update)
            m_switchUpdates.push_back({property.getName(), value.switches});
    }
    if (property.getType() == INDI_TEXT)
        for (const auto& t : *property.getText())
            value.texts[t.getName()] = t.getText() ? t.getText() : "";
    // Every change wakes all waiters so each one re-checks its condition.
    m_changed.notify_all();
}

void CIndiProbe::newProperty(INDI::Property property)
{
    Keep(property, false);
}

void CIndiProbe::updateProperty(INDI::Property property)
{
    Keep(property, true);
}

bool CIndiProbe::WaitFor(const std::function<bool(const std::map<std::string, Value>&)>& condition,
                         std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is checked before waiting, so a condition that already holds returns true at
    // once. The call returns false only if the timeout passes with the condition still false.
    return m_changed.wait_for(lock, timeout, [&] { return condition(m_values); });
}

bool CIndiProbe::HasProperty(const std::string& property)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.count(property) != 0;
}

std::map<std::string, CIndiProbe::Value> CIndiProbe::Snapshot()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values;
}

double CIndiProbe::Number(const std::string& property, const std::string& element)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Number, SwitchOn and Updates use operator[], so asking about an unseen property returns 0 or
    // false and leaves an empty entry behind, which HasProperty then reports.
    return m_values[property].numbers[element];
}

bool CIndiProbe::SwitchOn(const std::string& property, const std::string& element)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values[property].switches[element];
}

int CIndiProbe::Updates(const std::string& property)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values[property].updates;
}

std::vector<CIndiProbe::SwitchUpdate> CIndiProbe::SwitchUpdates()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, which the caller can read while callbacks keep appending.
    return m_switchUpdates;
}

void CIndiProbe::SetSwitches(const std::string& name, const std::vector<std::pair<std::string, bool>>& elements)
{
    // The property gets one element per pair, in the given order.
    INDI::PropertySwitch property(elements.size());
    property.setDeviceName(m_device.c_str());
    property.setName(name);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        property[i].setName(elements[i].first);
        property[i].setState(elements[i].second ? ISS_ON : ISS_OFF);
    }
    sendNewSwitch(property);
}

void CIndiProbe::SetText(const std::string& property, const std::string& element, const std::string& text)
{
    sendNewText(m_device.c_str(), property.c_str(), element.c_str(), text.c_str());
}

void CIndiProbe::SetNumbers(const std::string& name, const std::vector<std::pair<std::string, double>>& elements)
{
    INDI::PropertyNumber property(elements.size());
    property.setDeviceName(m_device.c_str());
    property.setName(name);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        property[i].setName(elements[i].first);
        property[i].setValue(elements[i].second);
    }
    sendNewNumber(property);
}

bool CIndiProbe::PrepareTelescope()
{
    using Values = std::map<std::string, Value>;
    // CONNECTION must be defined before it can be switched on.
    if (!WaitFor([](const Values& v) { return v.count("CONNECTION") != 0; }))
        return false;
    SetSwitches("CONNECTION", {{"CONNECT", true}, {"DISCONNECT", false}});
    // Waits for every property the later steps read, so the at() calls on them find an entry.
    if (!WaitFor([](const Values& v) { return v.count("EQUATORIAL_EOD_COORD") && v.count("TELESCOPE_TIMED_GUIDE_NS") &&
                                              v.count("TELESCOPE_TRACK_STATE") && v.count("TELESCOPE_PIER_SIDE"); }))
        return false;
    SetSwitches("TELESCOPE_TRACK_STATE", {{"TRACK_ON", true}, {"TRACK_OFF", false}});
    if (!WaitFor([](const Values& v) { return v.at("TELESCOPE_TRACK_STATE").switches.at("TRACK_ON"); }))
        return false;
    // A German mount's declination motor runs the other way on the other side of the pier.
    for (const double ra : {0.0, 12.0}) {
        // SYNC makes the following coordinate write set the mount's position instead of slewing to
        // it.
        SetSwitches("ON_COORD_SET", {{"TRACK", false}, {"SLEW", false}, {"SYNC", true}});
        // Recording the count first makes the wait require a reading newer than the write, not an
        // old one.
        const int before = Updates("EQUATORIAL_EOD_COORD");
        SetNumbers("EQUATORIAL_EOD_COORD", {{"RA", ra}, {"DEC", 10.0}});
        const bool synced = WaitFor([&](const Values& v) {
            const Value& coordinates = v.at("EQUATORIAL_EOD_COORD");
            return coordinates.updates > before && std::abs(coordinates.numbers.at("DEC") - 10.0) < 1e-6;
        });
        if (!synced)
            return false;
        // The pier side follows with the axes' next reading.
        const bool east = WaitFor([](const Values& v) {
            const auto side = v.find("TELESCOPE_PIER_SIDE");
            return side != v.end() && side->second.switches.count("PIER_EAST") && side->second.switches.at("PIER_EAST");
        }, std::chrono::milliseconds(1000));
        if (east)
            return true;
    }
    // Neither sync left the mount reporting the east side of the pier.
    return false;
}
