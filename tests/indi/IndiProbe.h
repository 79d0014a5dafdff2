#pragma once
// A second INDI client that watches a simulator the way an observer would, apart from the
// device under test: it keeps the last value of every property of the device, counts the
// updates of each, and sets up the telescope simulator (connected, tracking, pointing away
// from the pole on the pier side where north raises the declination).
#include <libindi/baseclient.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CIndiProbe final : public INDI::BaseClient {
public:
    struct Value {
        IPState state = IPS_IDLE;
        std::map<std::string, double> numbers;
        std::map<std::string, bool> switches;
        std::map<std::string, std::string> texts;
        int updates = 0;  // changes the server sent after defining it
    };
    // One change of a switch property, as the server sent it.
    struct SwitchUpdate {
        std::string property;
        std::map<std::string, bool> switches;
    };

    CIndiProbe(int port, std::string device);
    ~CIndiProbe() override;

    bool Connect();
    // Waits until the condition holds over the device's properties (checked at every
    // change); false when the time runs out.
    bool WaitFor(const std::function<bool(const std::map<std::string, Value>&)>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool HasProperty(const std::string& property);
    std::map<std::string, Value> Snapshot();
    double Number(const std::string& property, const std::string& element);
    bool SwitchOn(const std::string& property, const std::string& element);
    int Updates(const std::string& property);
    // Every change of the device's switch properties since the probe connected, in the
    // order the server sent them across properties.
    std::vector<SwitchUpdate> SwitchUpdates();

    void SetSwitches(const std::string& property, const std::vector<std::pair<std::string, bool>>& elements);
    void SetText(const std::string& property, const std::string& element, const std::string& text);
    void SetNumbers(const std::string& property, const std::vector<std::pair<std::string, double>>& elements);
    // Connects the device, switches tracking on and syncs it to declination +10 on the
    // pier side where MOTION_NORTH raises the declination. False when it does not get there.
    bool PrepareTelescope();

protected:
    void newProperty(INDI::Property property) override;
    void updateProperty(INDI::Property property) override;

private:
    void Keep(const INDI::Property& property, bool update);

    const std::string m_device;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Value> m_values;
    std::vector<SwitchUpdate> m_switchUpdates;
};

// Whether both motion properties have both their switches off.
bool BothMotionsOff(const std::map<std::string, CIndiProbe::Value>& values);
