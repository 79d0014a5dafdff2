/*
 * Keeps an INDI camera connected through a state machine that Pump drives on the owner's thread.
 * The states are Stopped; Connecting, waiting for the device's properties; Ready, running
 * exposures or a stream; and Lost, waiting before the next attempt. The client library's thread
 * hands BLOBs straight to the decoder and queues property events. Pump drains those events into
 * m_device, judges the device's answers to awaited sets, and lets TakeDecoded move the exposure
 * loop on and hand out frames. Values set before Ready are kept and sent in BecomeReady.
 * m_deadline serves as the timer for whichever state is current.
 */
#include "platform/indicamera/IndiCamera.h"

#include "indi/IndiClient.h"
#include "indi/IndiEventQueue.h"
#include "indi/IndiSocket.h"
#include "indi/SigpipeGuard.h"
#include "platform/indicamera/IndiCameraPlan.h"

#include <libindi/basedevice.h>

#include <algorithm>
#include <utility>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long leaving the server waits for its answer to the stream's end.
constexpr std::chrono::milliseconds kStreamOffWait{1000};
// How long the panel's thread waits to learn whether the server listens at all, before the
// client library's connection (which waits the whole server timeout): a camera whose host
// is down holds up the view this long at each attempt, no longer.
constexpr std::chrono::milliseconds kReachProbe{300};

}  // namespace

CIndiCamera::CIndiCamera(LineHandler lines, FrameHandler frames, PresenceHandler presence, IndiCameraTimeouts timeouts)
    : m_lines(std::move(lines)), m_frames(std::move(frames)), m_presence(std::move(presence)), m_timeouts(timeouts)
{
}

CIndiCamera::~CIndiCamera()
{
    // Stopping here turns off a running stream and leaves the server before the members are
    // destroyed.
    Stop();
}

void CIndiCamera::Line(const std::string& text) const
{
    if (m_lines)
        m_lines(text);
}

void CIndiCamera::Start(const IndiTarget& target)
{
    // Starting again while running first drops the old connection, which tells its own closing
    // line.
    Stop();
    m_target = target;
    // Cleared so that the new target's first failure is told even when its text matches the last
    // one.
    m_lastVanishLine.clear();
    Line("INDI 카메라 " + FormatIndiTarget(target) + "에 연결합니다");
    Connect();
}

void CIndiCamera::Stop()
{
    // Lost counts as running, so stopping a vanished camera is still told; stopping a stopped one
    // says nothing.
    const bool wasRunning = m_state != State::Stopped;
    DropConnection();
    m_state = State::Stopped;
    if (wasRunning)
        Line("INDI 카메라 " + FormatIndiTarget(m_target) + "의 연결을 끊었습니다");
}

void CIndiCamera::Connect()
{
    // Pump also reaches this after the reconnect pause, so everything learned from the previous
    // device is forgotten and readiness is judged afresh.
    DropConnection();
    m_device.clear();
    m_deviceConnectSent = false;
    m_unanswered.clear();
    m_decoder.ForgetRefusals();
    std::string unreachable;
    // A connection attempt with the short probe timeout. It is closed at once and only tells
    // whether the server answers before the library's long wait.
    const int probe = ConnectIndiServer(m_target, kReachProbe, &unreachable);
    if (probe < 0) {
        Vanish("INDI 서버 " + FormatIndiServer(m_target) + "가 응답하지 않습니다: " + unreachable);
        return;
    }
    close(probe);
    m_events = std::make_shared<CIndiEventQueue>(nullptr);
    m_client = std::make_unique<CIndiClient>(m_events, m_target.device,
                                             [this](std::span<const std::uint8_t> data, const std::string& format) {
                                                 m_decoder.Submit(data, format);
                                             });
    const bool connected = m_client->ConnectTo(m_target, m_timeouts.server);
    if (connected) {
        const CSigpipeGuard guard;
        // B_ALSO asks the server to send this device's BLOBs along with its other property
        // messages.
        m_client->setBLOBMode(B_ALSO, m_target.device.c_str());
    }
    if (!connected) {
        Vanish("INDI 서버 " + FormatIndiServer(m_target) + "가 응답하지 않습니다");
        return;
    }
    m_state = State::Connecting;
    // The device timeout covers the time until AssessCamera reports Ready.
    m_deadline = Clock::now() + m_timeouts.device;
}

void CIndiCamera::DropConnection()
{
    // The driver would go on streaming to nobody.
    const bool wasStreaming = std::exchange(m_streaming, false);
    // STREAM_OFF is sent only when a stream was running, and the reply is awaited only when the
    // send succeeded. m_streaming is cleared first, so a second drop sends nothing.
    if (wasStreaming && SendSwitches({kCcdVideoStream, {{"STREAM_ON", false}, {"STREAM_OFF", true}}}))
        AwaitStreamOff();
    if (m_client) {
        m_client->Leave();
        m_client.reset();
    }
    m_events.reset();
}

// Leaving the server right after the switch could cut it off (a connection closed with the
// server's updates unread is reset, and the reset may drop what was written last), so the
// server's answer is awaited, a short time at most.
void CIndiCamera::AwaitStreamOff()
{
    const auto deadline = Clock::now() + kStreamOffWait;
    // Events taken while waiting are dropped, because the connection is going away. The loop ends
    // when WaitUntil reaches the deadline without events.
    while (m_events && m_events->WaitUntil(deadline)) {
        for (const IndiEvent& event : m_events->TakeAll()) {
            if (event.kind == IndiEvent::Kind::ServerLost)
                return;
            const IndiElement* on = event.property.Find("STREAM_ON");
            // Only an update of the video stream property whose STREAM_ON element is off ends the
            // wait; other updates are skipped.
            if (event.kind == IndiEvent::Kind::PropertyUpdated && event.property.name == kCcdVideoStream && on &&
                !on->on)
                return;
        }
    }
}

// The camera is out of reach: the panel keeps the last picture under its notice, and the
// next attempt comes after a pause. Attempts that fail for the same reason say it once.
void CIndiCamera::Vanish(const std::string& line)
{
    DropConnection();
    if (line != m_lastVanishLine)
        Line(line);
    m_lastVanishLine = line;
    // Pump calls Connect once m_deadline passes. With the default 2000 ms, a failed attempt is
    // retried about every two seconds plus the 300 ms probe.
    m_state = State::Lost;
    m_deadline = Clock::now() + m_timeouts.reconnect;
    SetPresent(false);
}

void CIndiCamera::SetPresent(bool present)
{
    // The presence handler fires only on a change, so repeated failed attempts report absence
    // once.
    if (present == m_present)
        return;
    m_present = present;
    if (m_presence)
        m_presence(present);
}

void CIndiCamera::Pump()
{
    if (m_state == State::Stopped)
        return;
    if (m_state == State::Lost) {
        if (Clock::now() >= m_deadline)
            Connect();
        return;
    }
    // Events are applied in order; a lost server ends processing, and the rest of the batch is
    // dropped with the queue.
    for (const IndiEvent& event : m_events->TakeAll()) {
        if (event.kind == IndiEvent::Kind::ServerLost) {
            Vanish("INDI 서버 " + FormatIndiServer(m_target) + "와의 연결이 끊겼습니다");
            return;
        }
        Apply(event);
    }
    if (m_state == State::Connecting) {
        // While connecting, decoded frames stay in the decoder, because TakeDecoded is not called
        // until Ready.
        CheckReadiness();
        return;
    }
    TakeDecoded();
    // When Ready, the deadline is the exposure plus the frame timeout, or, on a stream, the frame
    // timeout from the last BLOB. For example, a 0.01 s exposure with 5000 ms gives 5010 ms.
    if (m_state == State::Ready && Clock::now() >= m_deadline)
        Vanish("INDI 카메라 " + m_target.device + "가 프레임을 보내지 않습니다");
}

void CIndiCamera::Apply(const IndiEvent& event)
{
    switch (event.kind) {
    case IndiEvent::Kind::PropertyRemoved:
        m_device.erase(event.property.name);
        return;
    case IndiEvent::Kind::PropertyDefined:
    case IndiEvent::Kind::PropertyUpdated:
        // An update replaces the whole stored property with the new one.
        m_device[event.property.name] = event.property;
        if (m_streaming)
            m_decoder.SetStreamShape(StreamShape(m_device));
        // A driver may define its stream after its exposure, and the stream's exposure after
        // that: each is taken when it comes, the exposure in progress ending the loop of them.
        if (m_state == State::Ready && !m_streaming && m_preferStream &&
            event.kind == IndiEvent::Kind::PropertyDefined && event.property.name == kCcdVideoStream &&
            OffersStream(m_device))
            StartStream();
        else if (m_streaming && event.kind == IndiEvent::Kind::PropertyDefined &&
                 event.property.name == kStreamingExposure)
            SendStreamExposure();
        break;
    case IndiEvent::Kind::Message:
    case IndiEvent::Kind::ServerLost:
        return;
    }
    // An update to a property with a pending awaited set is judged against it. Any other Alert
    // update while Ready is told once per update, except the exposure's.
    if (event.kind == IndiEvent::Kind::PropertyUpdated && m_unanswered.count(event.property.name))
        JudgeAnswerTo(event.property);
    else if (m_state == State::Ready && event.kind == IndiEvent::Kind::PropertyUpdated &&
             event.property.state == IndiState::Alert && event.property.name != kCcdExposure)
        Line("INDI 카메라 " + m_target.device + "가 " + event.property.name + " 값을 거부했습니다");
}

void CIndiCamera::CheckReadiness()
{
    const bool waitedOut = Clock::now() >= m_deadline;
    // waitedOut is passed in, so AssessCamera can give a different verdict once the device timeout
    // has run out.
    switch (AssessCamera(m_device, waitedOut)) {
    case IndiCameraReadiness::Waiting:
        if (waitedOut)
            Vanish("INDI 서버 " + FormatIndiServer(m_target) + "에 카메라 " + m_target.device + "가 없습니다");
        return;
    case IndiCameraReadiness::NeedsConnecting:
        if (waitedOut) {
            Vanish("INDI 카메라 " + m_target.device + "가 연결되지 않습니다");
        } else if (!m_deviceConnectSent && m_client) {
            m_deviceConnectSent = true;
            m_client->ConnectDevice();
        }
        return;
    case IndiCameraReadiness::NoExposure:
        Vanish("INDI 장치 " + m_target.device + "는 카메라가 아닙니다");
        return;
    case IndiCameraReadiness::Ready:
        BecomeReady();
        return;
    }
}

void CIndiCamera::BecomeReady()
{
    // Ready is set first so that SetNumber, SetBinning and SetRegion below check the device's
    // limits and send, instead of only keeping the value.
    m_state = State::Ready;
    const auto upload = m_device.find(kCcdUploadMode);
    // Where the device offers UPLOAD_CLIENT, a switch set is sent with that element on and every
    // other element off, so the images come to this client.
    if (upload != m_device.end() && upload->second.Find("UPLOAD_CLIENT")) {
        IndiSwitchSet set{kCcdUploadMode, {}};
        for (const IndiElement& element : upload->second.elements)
            set.elements.emplace_back(element.name, element.name == "UPLOAD_CLIENT");
        SendSwitches(set);
    }
    // A gain of -1 leaves the camera's own. Passing &m_gain keeps the old value when the device's
    // limits refuse the new one.
    if (m_gain >= 0)
        SetNumber(kCcdGain, kCcdGainValue, m_gain, "게인", &m_gain);
    if (m_binning > 0)
        SetBinning(m_binning);
    Line("INDI 카메라 " + FormatIndiTarget(m_target) + "에서 프레임을 받습니다");
    if (m_preferStream && OffersStream(m_device)) {
        StartStream();
    } else {
        // With m_streaming false, the kept region goes to the exposures' region property.
        SendKeptRegion();
        StartExposure();
    }
}

bool CIndiCamera::SendSwitches(const IndiSwitchSet& switches)
{
    // False when there is no client or the send fails.
    return m_client && m_client->Send(switches);
}

void CIndiCamera::StartStream()
{
    // Set before the sends below so that the kept region targets the stream's property and the
    // stream rate sends the stream exposure.
    m_streaming = true;
    SendKeptRegion();
    if (m_streamRate > 0)
        SetStreamRate(m_streamRate);
    m_decoder.SetStreamShape(StreamShape(m_device));
    SendStreamExposure();
    SendSwitches({kCcdVideoStream, {{"STREAM_ON", true}, {"STREAM_OFF", false}}});
    m_deadline = Clock::now() + m_timeouts.frame;
}

void CIndiCamera::SendStreamExposure()
{
    // Sent only once the device has defined the streaming exposure; when it is defined later,
    // Apply sends it.
    if (NumberOf(m_device, kStreamingExposure, kStreamingExposureValue))
        SendNumber(kStreamingExposure, kStreamingExposureValue, StreamExposure(m_exposure, m_streamRate));
}

bool CIndiCamera::SendNumber(const char* property, const char* element, double value)
{
    return m_client && m_client->Send(IndiNumberSet{property, {{element, value}}});
}

void CIndiCamera::StartExposure()
{
    SendNumber(kCcdExposure, kCcdExposureValue, m_exposure);
    // The cast drops anything below a millisecond: an exposure of 0.0105 s becomes 10 ms, and with
    // a 5000 ms frame timeout that gives 5010 ms.
    m_deadline = Clock::now() + std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::duration<double>(m_exposure)) + m_timeouts.frame;
}

bool CIndiCamera::SetNumber(const char* property, const char* element, double value, const std::string& what,
                            double* kept)
{
    // Before Ready the value is only kept, without a check, and goes out in BecomeReady.
    if (m_state == State::Ready) {
        const std::string refusal = CheckCameraValue(m_device, property, element, value, what);
        if (!refusal.empty()) {
            Line(refusal);
            return false;
        }
        // The exposure is not sent here: the next StartExposure after a BLOB carries it, so the
        // exposure in progress is not restarted.
        if (std::string(property) != kCcdExposure)
            SendNumber(property, element, value);
    }
    *kept = value;
    // On a stream the stream exposure is derived from the new exposure, whatever the state.
    if (m_streaming && std::string(property) == kCcdExposure)
        SendStreamExposure();
    return true;
}

bool CIndiCamera::SetExposure(double seconds)
{
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(seconds > 0)) {
        Line("노출은 0초보다 길어야 합니다. 이전 값을 유지합니다");
        return false;
    }
    return SetNumber(kCcdExposure, kCcdExposureValue, seconds, "노출", &m_exposure);
}

bool CIndiCamera::SetGain(double gain)
{
    return SetNumber(kCcdGain, kCcdGainValue, gain, "게인", &m_gain);
}

bool CIndiCamera::SetBinning(int binning)
{
    if (m_state == State::Ready) {
        const std::string refusal = CheckCameraValue(m_device, kCcdBinning, kCcdBinningX, binning, "비닝");
        if (!refusal.empty()) {
            Line(refusal);
            return false;
        }
        SendBinning(binning);
    }
    m_binning = binning;
    return true;
}

void CIndiCamera::SendBinning(int binning)
{
    // Nothing is sent without a connected server.
    if (!m_client || !m_client->isServerConnected())
        return;
    const CSigpipeGuard guard;
    m_client->Send(IndiNumberSet{kCcdBinning, {{kCcdBinningX, binning}, {kCcdBinningY, binning}}});
}

std::optional<double> CIndiCamera::DeviceNumber(const char* property, const char* element) const
{
    const std::optional<IndiNumberLimits> number = NumberOf(m_device, property, element);
    return number ? std::optional<double>(number->value) : std::nullopt;
}

bool CIndiCamera::SetStretch(const StretchLevels& levels)
{
    std::string refusal;
    // The decoder checks the levels, and m_levels changes only when it accepts them.
    if (m_decoder.SetStretch(levels, &refusal)) {
        m_levels = levels;
        return true;
    }
    Line(refusal);
    return false;
}

// A BLOB that came, a frame or not, ends the exposure: the next one starts; on a stream,
// the camera's silence is timed from it. A refused BLOB is told once for its kind; a new
// frame is handed over, the camera present again with it.
void CIndiCamera::TakeDecoded()
{
    for (const std::string& refusal : m_decoder.TakeRefusals())
        Line("INDI 카메라의 프레임을 버립니다: " + refusal);
    const int submitted = m_decoder.Submitted();
    // Submitted counts the BLOBs received, so any change means at least one has arrived. If it
    // goes from 3 to 5 between pumps, the next exposure starts once.
    if (submitted != m_blobsAnswered && m_state == State::Ready) {
        m_blobsAnswered = submitted;
        if (m_streaming)
            m_deadline = Clock::now() + m_timeouts.frame;
        else
            StartExposure();
    }
    // A handed-over frame clears the vanish line, so a later loss is told again even with the same
    // text.
    m_decoder.HandOver([this](std::span<const std::uint8_t> frame) {
        m_lastVanishLine.clear();
        SetPresent(true);
        if (m_frames)
            m_frames(frame);
    });
}

bool CIndiCamera::SetRegion(const IndiRegion& region)
{
    if (m_state == State::Ready) {
        // The region is checked against the property the current mode uses: the stream's while
        // streaming, the exposures' otherwise.
        const std::string refusal = CheckRegion(m_device, m_streaming, region);
        if (!refusal.empty()) {
            Line(refusal);
            return false;
        }
        // The send's result is not checked, so the region is kept even when nothing went out.
        SendAwaited(RegionNumbers(RegionProperty(m_device, m_streaming), region), "영역");
    }
    m_region = region;
    return true;
}

// A region kept from an earlier connection, sent again where it still fits.
void CIndiCamera::SendKeptRegion()
{
    // A region the device no longer fits is refused with one line, and m_region stays unchanged.
    if (m_region)
        SetRegion(*m_region);
}

bool CIndiCamera::SetStreamRate(double framesPerSecond)
{
    if (m_state == State::Ready) {
        const std::string refusal =
            CheckCameraValue(m_device, kStreamLimits, kStreamRateLimit, framesPerSecond, "스트림 속도");
        if (!refusal.empty()) {
            Line(refusal);
            return false;
        }
        SendAwaited({kStreamLimits, {{kStreamRateLimit, framesPerSecond}}}, "스트림 속도");
    }
    m_streamRate = framesPerSecond;
    // The stream exposure depends on the rate, so it is sent again.
    if (m_streaming)
        SendStreamExposure();
    return true;
}

// Sent with the values they replace, so that the device's answer can be judged.
bool CIndiCamera::SendAwaited(const IndiNumberSet& numbers, const std::string& what)
{
    // Nothing is recorded when the send fails, so no answer is awaited.
    if (!m_client || !m_client->Send(numbers))
        return false;
    const auto unanswered = m_unanswered.find(numbers.property);
    // Values still unanswered are the ones to go back to, not the device's stale copy.
    IndiNumberSet previous =
        unanswered != m_unanswered.end() ? unanswered->second.previous : CurrentNumbers(m_device, numbers);
    // A second send to the same property replaces the pending entry but keeps the earliest
    // previous values.
    m_unanswered[numbers.property] = {numbers, std::move(previous), what};
    return true;
}

void CIndiCamera::JudgeAnswerTo(const IndiPropertyValue& update)
{
    const auto unanswered = m_unanswered.find(update.name);
    // Copied because erasing the entry below invalidates the iterator. Apply calls this only when
    // an entry exists.
    const IndiSentNumbers sent = unanswered->second;
    const IndiAnswer answer = JudgeAnswer(sent, update);
    // A waiting answer keeps the entry, and the next update is judged again.
    if (answer == IndiAnswer::Waiting)
        return;
    m_unanswered.erase(unanswered);
    if (answer == IndiAnswer::Taken)
        return;
    if (answer == IndiAnswer::Refused) {
        Line("INDI 카메라 " + m_target.device + "가 " + sent.what + " 값을 거부했습니다. 이전 값을 유지합니다");
    } else {
        Line("INDI 카메라 " + m_target.device + "가 " + sent.what + " 값을 바꿔 받았습니다. 이전 값으로 되돌립니다");
        // A changed value is undone by sending the previous values back, unless there were none.
        if (m_client && !sent.previous.elements.empty())
            m_client->Send(sent.previous);
    }
    // The kept values become the previous ones, so the next connection sends what the device held.
    KeepNumbers(sent.previous);
}

// The values kept for the next connection become the ones the device held.
void CIndiCamera::KeepNumbers(const IndiNumberSet& numbers)
{
    const auto value = [&](const char* element) {
        for (const auto& [name, number] : numbers.elements)
            if (name == element)
                return std::optional<double>(number);
        return std::optional<double>();
    };
    if (numbers.property == kStreamLimits) {
        // A set without the rate element resets the kept rate to 0, which means the camera's own.
        m_streamRate = value(kStreamRateLimit).value_or(0.0);
        if (m_streaming)
            SendStreamExposure();
    } else if (value("X") && value("Y") && value("WIDTH") && value("HEIGHT")) {
        m_region = IndiRegion{*value("X"), *value("Y"), *value("WIDTH"), *value("HEIGHT")};
    } else {
        m_region.reset();
    }
}
