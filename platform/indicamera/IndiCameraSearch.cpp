/*
 * Searches one INDI server for camera devices within fixed times. Start probes the port with a
 * short plain connection, then opens a client whose events land in a queue. Poll, called
 * repeatedly by the owner, drains that queue into one record per device and ends the search once
 * definitions have stopped for the quiet time, the longest time has passed, or the server is lost.
 * Finish leaves the server and keeps the devices IsIndiCamera accepts, with one line on the
 * outcome. A failure inside Start is stored and handed out by the next Poll.
 */
#include "platform/indicamera/IndiCameraSearch.h"

#include "indi/IndiClient.h"
#include "indi/IndiEventQueue.h"
#include "indi/IndiSocket.h"
#include "platform/indicamera/IndiCameraPlan.h"

#include <libindi/basedevice.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kDriverInterface = "DRIVER_INTERFACE";

std::string NoAnswer(const IndiTarget& target)
{
    return "INDI 서버 " + FormatIndiServer(target) + "가 응답하지 않습니다";
}

}  // namespace

bool IsIndiCamera(const IndiDeviceSeen& device)
{
    unsigned kinds = 0;
    const std::string& text = device.driverInterface;
    // The whole text must be a number; an empty or partly numeric text fails, and then only the
    // exposure property counts.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kinds);
    const bool saysCamera = error == std::errc() && end == text.data() + text.size() &&
                            (kinds & INDI::BaseDevice::CCD_INTERFACE) != 0;
    return saysCamera || device.properties.count(kCcdExposure) != 0;
}

CIndiCameraSearch::CIndiCameraSearch(IndiCameraSearchTimes times) : m_times(times) {}

CIndiCameraSearch::~CIndiCameraSearch()
{
    Leave();
}

void CIndiCameraSearch::Start(const IndiTarget& target)
{
    // Any running search is left before its state is cleared.
    Leave();
    m_target = target;
    m_devices.clear();
    m_result.reset();
    std::string unreachable;
    // The probe bounds how long Start can block at m_times.reach; its socket only tests the port
    // and is closed.
    const int probe = ConnectIndiServer(target, m_times.reach, &unreachable);
    if (probe < 0) {
        m_result = IndiCameraSearchResult{{}, NoAnswer(target) + ": " + unreachable};
        return;
    }
    close(probe);
    m_events = std::make_shared<CIndiEventQueue>(nullptr);
    m_client = std::make_unique<CIndiClient>(m_events, std::string());
    if (!m_client->ConnectTo(target, m_times.server)) {
        // Dropping the half-made client makes Poll take the stored failure.
        Leave();
        m_result = IndiCameraSearchResult{{}, NoAnswer(target)};
        return;
    }
    // Both clocks start now, so a server that defines nothing ends the search after the quiet
    // time.
    m_started = m_lastDefinition = Clock::now();
}

std::optional<IndiCameraSearchResult> CIndiCameraSearch::Poll()
{
    // Without a client Start either failed or the search already ended; the exchange hands the
    // stored result out once, then none.
    if (!m_client)
        return std::exchange(m_result, std::nullopt);
    for (IndiEvent& event : m_events->TakeAll()) {
        if (event.kind == IndiEvent::Kind::ServerLost)
            return Finish("INDI 서버 " + FormatIndiServer(m_target) + "의 연결이 끊어졌습니다");
        if (event.kind != IndiEvent::Kind::PropertyDefined)
            continue;
        m_lastDefinition = Clock::now();
        auto device = std::find_if(m_devices.begin(), m_devices.end(),
                                   [&event](const IndiDeviceSeen& seen) { return seen.name == event.device; });
        // Devices are kept in the order first seen, which is the order of the camera list.
        if (device == m_devices.end())
            device = m_devices.insert(m_devices.end(), IndiDeviceSeen{event.device, {}, {}});
        device->properties.insert(event.property.name);
        if (event.property.name == kDriverInfo) {
            if (const IndiElement* kinds = event.property.Find(kDriverInterface))
                device->driverInterface = kinds->text;
        }
    }
    const auto now = Clock::now();
    // With the defaults, definitions arriving every 200 ms never reach the 500 ms quiet, and the
    // search ends at 4000 ms.
    if (now - m_lastDefinition < m_times.quiet && now - m_started < m_times.longest)
        return std::nullopt;
    return Finish({});
}

IndiCameraSearchResult CIndiCameraSearch::Finish(const std::string& lostLine)
{
    Leave();
    IndiCameraSearchResult result;
    for (const IndiDeviceSeen& device : m_devices) {
        if (IsIndiCamera(device))
            result.cameras.push_back(device.name);
    }
    const std::string server = FormatIndiServer(m_target);
    // A lost connection's line wins even when cameras were found; those cameras are still
    // returned.
    if (!lostLine.empty())
        result.line = lostLine;
    else if (result.cameras.empty())
        result.line = "INDI 서버 " + server + "에 카메라가 없습니다";
    else
        result.line = "INDI 서버 " + server + "에서 카메라 " + std::to_string(result.cameras.size()) + "대를 찾았습니다";
    return result;
}

void CIndiCameraSearch::Leave()
{
    if (m_client) {
        m_client->Leave();
        m_client.reset();
    }
    m_events.reset();
}

std::string FirstIndiCameraServer(const std::string& keptMountTarget)
{
    const std::optional<IndiTarget> mount = ParseIndiTarget(keptMountTarget).target;
    // A mount target that does not parse falls back to this machine's default port.
    return mount ? FormatIndiServer(*mount) : FormatIndiServer({"localhost", kIndiDefaultPort, {}});
}
