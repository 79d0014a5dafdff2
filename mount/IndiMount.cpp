/*
 * Drives an INDI mount through the client. Connect starts the client and arms the separate abort,
 * and Pump applies the queued events on the owner's thread. While connecting, Pump judges
 * readiness until the device is Ready or fails. Send turns commands into switch or timed pulse
 * sets and keeps m_direction and m_pulseSent, which say whether a motion may be running;
 * NoteMotion copies that into the abort's flag after each change. A motion left in force when the
 * server goes or the mount disconnects sets m_abortOnConnect, and the next connection sends STOP
 * as soon as it is ready.
 */
#include "mount/IndiMount.h"

#include "indi/IndiClient.h"
#include "mount/IndiEmergencyAbort.h"
#include "indi/IndiEventQueue.h"
#include "indi/IndiSocket.h"
#include "mount/IndiTexts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long the reason for a lost server may take to find out: the server is asked once
// whether it still listens.
constexpr std::chrono::milliseconds kLossProbe{500};
// How long leaving the server waits for its answer to the STOP.
constexpr std::chrono::milliseconds kStopAnswerWait{1000};

// These are the properties this mount sends to; an Alert on one of them is shown to the operator.
bool IsSentTo(const std::string& property)
{
    return property == kMotionWe || property == kMotionNs || property == kAbortMotion ||
           property == kTimedGuideWe || property == kTimedGuideNs || property == kSlewRate;
}

// Tells a stopped server from a closed connection by trying a fresh connection with a short wait.
// A refusal or no answer gives the connect error; an accepted connection means the server still
// takes them.
std::string LossReason(const IndiTarget& target)
{
    std::string error;
    const int fd = ConnectIndiServer(target, kLossProbe, &error);
    if (fd < 0)
        return "서버가 멈췄습니다: " + error;
    close(fd);
    return "서버가 연결을 닫았습니다. 서버는 다시 연결을 받고 있습니다";
}

}  // namespace

CIndiMount::CIndiMount(LineHandler lines, std::function<void()> wake, IndiMountTimeouts timeouts)
    : m_lines(std::move(lines)), m_wake(std::move(wake)), m_timeouts(timeouts)
{
}

CIndiMount::~CIndiMount()
{
    // Disconnect sends a STOP first if a motion may be running, so destroying a Ready mount stops
    // it.
    Disconnect();
}

void CIndiMount::Line(const std::string& text) const
{
    if (m_lines)
        m_lines(text);
}

bool CIndiMount::Connect(const IndiTarget& target)
{
    // Any earlier connection is ended first, which may send its STOP and carry m_abortOnConnect
    // over to this one.
    Disconnect();
    m_target = target;
    m_device.clear();
    m_lastMessage.clear();
    m_deviceConnectSent = false;
    m_timesPulses = false;
    // Each connection gets a new queue, so events from an old client cannot reach this one.
    m_events = std::make_shared<CIndiEventQueue>(m_wake);
    m_client = std::make_unique<CIndiClient>(m_events, target.device);
    Line(IndiConnectingText(FormatIndiTarget(target)));
    // When the client fails, a plain connection tells why: if it succeeds, the server is there and
    // only the answer timed out; otherwise its error is the reason.
    if (!m_client->ConnectTo(target, m_timeouts.server)) {
        std::string reason;
        const int fd = ConnectIndiServer(target, kLossProbe, &reason);
        if (fd >= 0) {
            close(fd);
            reason = "응답 시간 초과";
        }
        Fail(IndiNoAnswerText(FormatIndiServer(target), reason));
        return false;
    }
    std::string error;
    // A failed arm is shown but does not end the connection; the mount then runs with no last-gasp
    // abort.
    if (!ArmIndiEmergencyAbort(target, m_timeouts.server, &error))
        Line(IndiNoLastGaspText(error));
    m_state = IndiMountState::Connecting;
    // The device has m_timeouts.device from now to become Ready; after that, CheckReadiness fails
    // it.
    m_deviceDeadline = Clock::now() + m_timeouts.device;
    return true;
}

void CIndiMount::Disconnect()
{
    // Only a Ready mount sends STOP, and when it went out, the server's answer is awaited before
    // leaving.
    if (m_state == IndiMountState::Ready && StopIfMoving())
        AwaitStopAnswer();
    // A STOP that did not go out is owed to the next connection.
    m_abortOnConnect = m_abortOnConnect || MotionMayBeInForce();
    m_direction.fill(0);
    m_pulseSent.fill(false);
    // Leaving from the Lost or Disconnected state prints nothing.
    const bool wasConnected = m_state == IndiMountState::Ready || m_state == IndiMountState::Connecting;
    DropConnection();
    m_state = IndiMountState::Disconnected;
    if (wasConnected)
        Line(IndiDisconnectedText(FormatIndiTarget(m_target)));
}

void CIndiMount::DropConnection()
{
    // The abort is disarmed and its flag cleared before the client goes.
    DisarmIndiEmergencyAbort();
    SetIndiMotionMayBeInForce(false);
    if (m_client) {
        m_client->Leave();
        m_client.reset();
    }
    m_events.reset();
}

// Fail drops the connection without the STOP and carry-over of Disconnect; it is used when the
// client cannot connect and while the device is still connecting.
void CIndiMount::Fail(const std::string& line)
{
    DropConnection();
    m_state = IndiMountState::Disconnected;
    Line(line);
}

void CIndiMount::Pump()
{
    if (!m_events)
        return;
    // ServerLost ends the pump at once: OnServerLost drops the queue, and the events after it in
    // this batch are discarded.
    for (const IndiEvent& event : m_events->TakeAll()) {
        if (event.kind == IndiEvent::Kind::ServerLost) {
            OnServerLost();
            return;
        }
        Apply(event);
    }
    // Readiness is judged once per pump, after every event taken has been applied, and only while
    // connecting.
    if (m_state == IndiMountState::Connecting)
        CheckReadiness();
}

void CIndiMount::Apply(const IndiEvent& event)
{
    switch (event.kind) {
    case IndiEvent::Kind::Message:
        // Every message is kept to give the reason in later failure and alert lines; only warnings
        // and errors are shown.
        m_lastMessage = event.text;
        if (IsIndiWarning(event.text))
            Line(IndiDeviceSaysText(m_target.device, event.text));
        return;
    case IndiEvent::Kind::PropertyRemoved:
        m_device.erase(event.property.name);
        return;
    case IndiEvent::Kind::PropertyDefined:
    case IndiEvent::Kind::PropertyUpdated:
        break;
    case IndiEvent::Kind::ServerLost:
        return;
    }
    const IndiPropertyValue& property = event.property;
    m_device[property.name] = property;
    // The axis matters only for a timed guide property; any other name maps to NorthSouth but goes
    // unused.
    const Axis pulseAxis = property.name == kTimedGuideWe ? WestEast : NorthSouth;
    // An update of a timed guide property to anything but Busy means its pulse ended, so that axis
    // stops counting as moving and the abort flag follows.
    if ((property.name == kTimedGuideWe || property.name == kTimedGuideNs) && property.state != IndiState::Busy &&
        event.kind == IndiEvent::Kind::PropertyUpdated) {
        m_pulseSent[pulseAxis] = false;
        NoteMotion();
    }
    // Alerts are shown only once Ready, only on updates and only for properties this mount sends,
    // with the device's last message as the reason.
    if (m_state == IndiMountState::Ready && event.kind == IndiEvent::Kind::PropertyUpdated &&
        property.state == IndiState::Alert && IsSentTo(property.name))
        Line(IndiAlertText(m_target.device, property.name, m_lastMessage));
}

void CIndiMount::CheckReadiness()
{
    const bool waitedOut = Clock::now() >= m_deviceDeadline;
    // With no property of the device yet, the mount waits and fails as finding no device once the
    // deadline passes.
    if (m_device.empty()) {
        if (waitedOut)
            Fail(IndiNoDeviceText(m_target.device, FormatIndiServer(m_target)));
        return;
    }
    const auto connection = m_device.find(kConnection);
    // An Alert on CONNECTION after this mount asked for the hardware connection means the driver
    // could not connect.
    if (m_deviceConnectSent && connection != m_device.end() && connection->second.state == IndiState::Alert) {
        Fail(IndiDeviceNotConnectedText(m_target.device, m_lastMessage));
        return;
    }
    const IndiAssessment assessment = AssessDevice(m_device, waitedOut);
    switch (assessment.readiness) {
    case IndiReadiness::NotATelescope:
        Fail(IndiNotATelescopeText(m_target.device, assessment.driverInterface));
        return;
    case IndiReadiness::NoMotion:
        Fail(IndiNoMotionText(m_target.device));
        return;
    case IndiReadiness::NeedsConnecting:
        // The hardware connection is asked for once; later pumps wait for it until the deadline.
        if (waitedOut) {
            Fail(IndiDeviceNotConnectedText(m_target.device, m_lastMessage));
        } else if (!m_deviceConnectSent) {
            m_deviceConnectSent = true;
            Line(IndiDeviceConnectingText(m_target.device));
            m_client->ConnectDevice();
        }
        return;
    case IndiReadiness::Waiting:
        if (waitedOut)
            Fail(IndiDeviceNotConnectedText(m_target.device, m_lastMessage));
        return;
    case IndiReadiness::Ready:
        BecomeReady(assessment.timedGuide);
        return;
    }
}

void CIndiMount::BecomeReady(bool timedGuide)
{
    m_state = IndiMountState::Ready;
    m_timesPulses = timedGuide;
    if (!timedGuide)
        Line(IndiMotionOnlyText(m_target.device));
    // A STOP owed by a lost or ended connection goes out first; if it fails, it stays owed.
    if (m_abortOnConnect) {
        m_abortOnConnect = !SendStop();
        if (!m_abortOnConnect)
            Line(IndiAbortAfterLossText(m_target.device));
    }
    // The chosen rate is sent again on each connection.
    ApplyMotionRate();
    Line(IndiReadyText(FormatIndiTarget(m_target)));
}

void CIndiMount::OnServerLost()
{
    const bool inForce = MotionMayBeInForce();
    DropConnection();
    // No STOP can reach a lost server, so a motion in force is owed to the next connection.
    m_abortOnConnect = m_abortOnConnect || inForce;
    m_direction.fill(0);
    m_pulseSent.fill(false);
    m_state = IndiMountState::Lost;
    // LossReason tries a new connection, which can take up to kLossProbe.
    Line(IndiLostText(FormatIndiServer(m_target), LossReason(m_target)));
}

void CIndiMount::SetMotionRate(IndiMotionRate rate)
{
    m_rate = rate;
    // Before Ready the rate is only kept; BecomeReady sends it.
    if (m_state == IndiMountState::Ready)
        ApplyMotionRate();
}

void CIndiMount::ApplyMotionRate()
{
    const auto rates = m_device.find(kSlewRate);
    std::vector<std::string> names;
    if (rates != m_device.end())
        for (const IndiElement& element : rates->second.elements)
            names.push_back(element.name);
    // With no slew rate property there are no names, so no rate is chosen and a line says so.
    const std::optional<std::string> chosen = ChooseSlewRate(names, m_rate);
    if (!chosen) {
        Line(IndiNoRateText(m_target.device));
        return;
    }
    IndiSwitchSet set{kSlewRate, {}};
    // Every element is sent, the chosen one on and all others off.
    for (const std::string& name : names)
        set.elements.emplace_back(name, name == *chosen);
    SendSwitches(set);
}

std::optional<IndiGuideRate> CIndiMount::GuideRate() const
{
    const auto rate = m_device.find(kGuideRate);
    if (rate == m_device.end())
        return std::nullopt;
    const IndiElement* we = rate->second.Find("GUIDE_RATE_WE");
    const IndiElement* ns = rate->second.Find("GUIDE_RATE_NS");
    if (!we || !ns)
        return std::nullopt;
    return IndiGuideRate{we->number, ns->number};
}

std::optional<SkySpeed> CIndiMount::ExpectedSkySpeed() const
{
    const std::optional<IndiGuideRate> rate = GuideRate();
    const auto pointing = m_device.find(kEquatorialCoordinates);
    const IndiElement* declination = pointing == m_device.end() ? nullptr : pointing->second.Find("DEC");
    // The expected speed needs timed pulses, both guide rates and the pointing's DEC.
    if (!TimesPulses() || !rate || !declination)
        return std::nullopt;
    // The RA speed on the sky shrinks with the cosine of DEC: at DEC 60 a rate of 0.5 gives 0.5 ×
    // sidereal × 0.5, while the DEC speed is the rate × sidereal.
    const double cosine = std::cos(declination->number * std::numbers::pi / 180.0);
    return SkySpeed{rate->westEast * kSiderealArcsecondsPerSecond * cosine,
                    rate->northSouth * kSiderealArcsecondsPerSecond};
}

bool CIndiMount::SendSwitches(const IndiSwitchSet& switches)
{
    // The result is false with no client, else whatever the client returns.
    return m_client && m_client->Send(switches);
}

bool CIndiMount::SendNumbers(const IndiNumberSet& numbers)
{
    return m_client && m_client->Send(numbers);
}

bool CIndiMount::SendStop()
{
    bool sent = true;
    // SendSwitches comes first in the && so every set is sent even after one fails; sent stays
    // true only if all three went out.
    for (const IndiSwitchSet& set : MotionSwitches(MotionCommand::Stop))
        sent = SendSwitches(set) && sent;
    // The directions are cleared only when all went out, so a failed STOP leaves the motion
    // counted as in force.
    if (sent) {
        m_direction.fill(0);
        m_pulseSent.fill(false);
    }
    NoteMotion();
    return sent;
}

// Leaving the server right after the STOP could cut it off: a connection closed with the
// server's updates unread is reset, and the reset may drop what was written last. So the
// server's answer to the STOP's last switch (the north-south motion, off) is awaited, a
// short time at most; an earlier answer still queued does not count.
void CIndiMount::AwaitStopAnswer()
{
    const auto deadline = Clock::now() + kStopAnswerWait;
    // Each wait returns as soon as events are queued; a false result at the deadline ends the
    // loop.
    while (m_events && m_events->WaitUntil(deadline)) {
        for (const IndiEvent& event : m_events->TakeAll()) {
            // A lost server means no answer will come.
            if (event.kind == IndiEvent::Kind::ServerLost)
                return;
            // Events taken here are applied as Pump would, so none is lost before the connection
            // is dropped.
            Apply(event);
            // The answer is an update of the north-south motion with every switch off.
            if (event.kind == IndiEvent::Kind::PropertyUpdated && event.property.name == kMotionNs &&
                std::none_of(event.property.elements.begin(), event.property.elements.end(),
                             [](const IndiElement& e) { return e.on; }))
                return;
        }
    }
}

bool CIndiMount::Send(MotionCommand command, std::optional<std::chrono::milliseconds> duration)
{
    if (m_state != IndiMountState::Ready)
        return false;
    if (command == MotionCommand::Stop)
        return SendStop();
    // MotionProperty has a value for every command but STOP, which has returned above.
    const Axis axis = *MotionProperty(command) == kMotionWe ? WestEast : NorthSouth;
    // A duration is used only when the device times pulses; otherwise the command becomes a plain
    // motion with no end of its own.
    if (duration && m_timesPulses) {
        const IndiNumberSet pulse = TimedGuidePulse(command, *duration);
        const auto property = m_device.find(pulse.property);
        // The first element's minimum and maximum give the range, checked only when the maximum
        // exceeds the minimum, so a 0 to 0 range refuses nothing.
        const IndiElement* limits = property == m_device.end() || property->second.elements.empty()
                                        ? nullptr
                                        : &property->second.elements.front();
        const double ms = static_cast<double>(duration->count());
        if (ms <= 0) {
            Line(IndiPulseNotPositiveText(duration->count()));
            return false;
        }
        if (limits && limits->maximum > limits->minimum && (ms < limits->minimum || ms > limits->maximum)) {
            Line(IndiPulseRangeText(duration->count(), limits->minimum, limits->maximum));
            return false;
        }
        // A command on an axis replaces that axis's motion, as on the control box.
        if (m_direction[axis] != 0 && SendSwitches(*AxisOffSwitches(command)))
            m_direction[axis] = 0;
        if (!SendNumbers(pulse))
            return false;
        // The axis counts as moving until its pulse's property comes back not Busy.
        m_pulseSent[axis] = true;
        NoteMotion();
        return true;
    }
    // RA+ and DEC+ are +1 and the others -1; a reversal is a command against the axis's running
    // direction, as RA- while the axis holds +1.
    const int direction = command == MotionCommand::RaPlus || command == MotionCommand::DecPlus ? +1 : -1;
    // A failed set ends the command with the direction unchanged; the sets sent before it stay
    // sent.
    for (const IndiSwitchSet& set : MotionSwitches(command, m_direction[axis] == -direction))
        if (!SendSwitches(set))
            return false;
    m_direction[axis] = direction;
    NoteMotion();
    return true;
}

bool CIndiMount::TimesPulses() const
{
    return m_state == IndiMountState::Ready && m_timesPulses;
}

bool CIndiMount::MotionMayBeInForce() const
{
    // An axis counts if it has a direction or a pulse awaiting its end.
    for (int axis = 0; axis < AxisCount; ++axis)
        if (m_direction[axis] != 0 || m_pulseSent[axis])
            return true;
    return false;
}

bool CIndiMount::StopIfMoving()
{
    if (!MotionMayBeInForce() || m_state != IndiMountState::Ready)
        return false;
    return SendStop();
}

void CIndiMount::NoteMotion()
{
    // The abort's flag follows the mount's view, so the emergency abort goes out only while some
    // motion may be running.
    SetIndiMotionMayBeInForce(MotionMayBeInForce());
}
