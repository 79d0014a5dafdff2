#pragma once
// The cameras an INDI server offers, for the operator to pick from instead of typing a
// device's name: a short connection to the server that takes every device it defines and
// keeps those that are cameras. The owner's thread starts it and polls it on a short timer;
// the client library's thread only queues what the server tells, so the owner waits no
// longer than the probe of whether the server listens at all.
#include "indi/IndiTarget.h"

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CIndiClient;
class CIndiEventQueue;

struct IndiCameraSearchTimes {
    std::chrono::milliseconds reach{300};     // whether the server listens at all
    std::chrono::milliseconds server{2000};   // the client library's connection
    std::chrono::milliseconds quiet{500};     // no new property for this long: the server has told all
    std::chrono::milliseconds longest{4000};  // the whole search, however busy the server
};

// What a server told of one device.
struct IndiDeviceSeen {
    std::string name;
    std::string driverInterface;       // DRIVER_INFO's DRIVER_INTERFACE, the driver's kinds as bits
    std::set<std::string> properties;  // the names of the properties it defined
};

// A camera's driver says so in its interface, before the device is connected; a device
// already connected also shows its exposure property.
bool IsIndiCamera(const IndiDeviceSeen& device);

struct IndiCameraSearchResult {
    std::vector<std::string> cameras;  // in the order the server told them
    std::string line;                  // how it went, one line for the operator
};

class CIndiCameraSearch {
public:
    explicit CIndiCameraSearch(IndiCameraSearchTimes times = {});
    ~CIndiCameraSearch();
    CIndiCameraSearch(const CIndiCameraSearch&) = delete;
    CIndiCameraSearch& operator=(const CIndiCameraSearch&) = delete;

    // Asks the server of target (its device is not looked at); a search going on is left.
    void Start(const IndiTarget& target);
    // Takes what the server told since; the result once, when the search is over.
    std::optional<IndiCameraSearchResult> Poll();
    bool Searching() const { return m_client != nullptr; }

private:
    IndiCameraSearchResult Finish(const std::string& lostLine);
    void Leave();

    const IndiCameraSearchTimes m_times;
    IndiTarget m_target;
    std::shared_ptr<CIndiEventQueue> m_events;
    std::unique_ptr<CIndiClient> m_client;
    std::vector<IndiDeviceSeen> m_devices;
    std::optional<IndiCameraSearchResult> m_result;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_lastDefinition;
};

// The server the camera window offers first: that of the INDI mount kept in "장치 설정",
// else this machine's.
std::string FirstIndiCameraServer(const std::string& keptMountTarget);
