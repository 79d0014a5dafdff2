#pragma once
// An INDI telescope mount behind the motion seam, driven through the INDI client library.
// The library's callbacks run on its own thread and only queue events; everything else,
// the MotionSink calls included, runs on the owner's thread, which calls Pump() whenever
// the wake function says events are waiting (and on its timer while connecting, so the
// time allowed for the device's properties runs out). Lines for the status log go to the
// line function, on the owner's thread.
//
// Every exit path ends a motion the program started: STOP, Disconnect and destruction
// abort it; a server lost in the middle of one is aborted once on the next connection;
// the last-gasp abort (IndiEmergencyAbort.h) is armed while connected.
#include "mount/IndiMotionPlan.h"
#include "indi/IndiTarget.h"
#include "settings/MotionSink.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CIndiClient;
class CIndiEventQueue;

enum class IndiMountState { Disconnected, Connecting, Ready, Lost };

// The mount's guide rate, in multiples of the sidereal rate, for each axis.
struct IndiGuideRate {
    double westEast = 0.0;
    double northSouth = 0.0;
};
// The sidereal rate, arcseconds per second: a guide rate of 1 moves this fast.
inline constexpr double kSiderealArcsecondsPerSecond = 15.041067;

struct IndiMountTimeouts {
    std::chrono::milliseconds server{3000};  // the server's answer to a connection
    std::chrono::milliseconds device{8000};  // the device's properties, its connection included
};

class CIndiMount final : public MotionSink {
public:
    using LineHandler = std::function<void(const std::string&)>;

    // wake runs on the client library's thread: it may only post to the owner's loop.
    explicit CIndiMount(LineHandler lines, std::function<void()> wake = {},
                        IndiMountTimeouts timeouts = {});
    // Aborts a motion in force and leaves the server.
    ~CIndiMount() override;
    CIndiMount(const CIndiMount&) = delete;
    CIndiMount& operator=(const CIndiMount&) = delete;

    // Connects to the server and starts waiting for the device; any earlier connection is
    // left first. False, with one line, when the server does not answer.
    bool Connect(const IndiTarget& target);
    // Aborts a motion in force, then leaves the server; an abort that could not go out is
    // sent on the next connection. Nothing when not connected.
    void Disconnect();
    // Takes the events the library queued and acts on them; checks the device's time.
    void Pump();

    IndiMountState State() const { return m_state; }
    const IndiTarget& Target() const { return m_target; }
    // The rate continuous motion runs at; applied now when ready, else on readiness.
    void SetMotionRate(IndiMotionRate rate);
    // The mount's guide rate, for calibration's first estimate; none when it gives none.
    std::optional<IndiGuideRate> GuideRate() const;

    bool Send(MotionCommand command, std::optional<std::chrono::milliseconds> duration) override;
    bool TimesPulses() const override;
    bool MotionMayBeInForce() const override;
    bool StopIfMoving() override;
    // The speed of the mount's guide pulses, from its guide rate, the right ascension's
    // scaled by the pointing's declination; none without timed guide pulses.
    std::optional<SkySpeed> ExpectedSkySpeed() const override;

private:
    enum Axis { WestEast, NorthSouth, AxisCount };

    void Apply(const struct IndiEvent& event);
    void CheckReadiness();
    void BecomeReady(bool timedGuide);
    void Fail(const std::string& line);
    void OnServerLost();
    void DropConnection();
    bool SendSwitches(const IndiSwitchSet& switches);
    bool SendNumbers(const IndiNumberSet& numbers);
    bool SendStop();
    void AwaitStopAnswer();
    void ApplyMotionRate();
    void NoteMotion();
    void Line(const std::string& text) const;

    LineHandler m_lines;
    std::function<void()> m_wake;
    IndiMountTimeouts m_timeouts;
    IndiTarget m_target;
    IndiMountState m_state = IndiMountState::Disconnected;
    IndiMotionRate m_rate = IndiMotionRate::Guide;

    std::shared_ptr<CIndiEventQueue> m_events;
    std::unique_ptr<CIndiClient> m_client;
    IndiDeviceView m_device;
    std::chrono::steady_clock::time_point m_deviceDeadline;
    bool m_deviceConnectSent = false;
    bool m_timesPulses = false;
    std::string m_lastMessage;

    // What the program set moving: a continuous motion per axis (+1, -1, 0 when none),
    // and a timed pulse per axis from when it was sent until its property leaves the busy
    // state.
    std::array<int, AxisCount> m_direction{};
    std::array<bool, AxisCount> m_pulseSent{};
    // A motion was in force when the server was lost: the next connection aborts it.
    bool m_abortOnConnect = false;
};
