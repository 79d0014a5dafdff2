/*
 * Drives the real control panel one frame at a time on the simulated observatory's virtual clock,
 * and turns what it recorded into figures. Start redirects the working folder and capture driver
 * factory, creates the panel and presses connect and track; the destructor puts the folder and
 * factory back. Each Step draws a frame and passes it through OnFrame to the frame handler, serves
 * the panel's guiding deadlines due before the next frame, then advances the clock and lets Qt
 * deliver events. OnFrame records a GuidedFrame per tracked frame by comparing the mount's
 * pointing with the offsets saved when each limb's reference was taken. The free functions
 * summarise those frames, and the bytes the box received, for the tests.
 */
#include "tests/closedloop/SteppedGuiding.h"

#include "app/GuideMonitor.h"
#include "app/VeskoraDlg.h"
#include "guiding/GuidingTexts.h"
#include "platform/capture/CaptureDrivers.h"
#include "platform/dialog/VideoTypes.h"
#include "resources/Resource.h"
#include "tracking/FrameHandler.h"
#include "tracking/ShiftSearch.h"
#include "tracking/TrackingStore.h"
#include "tracking/WebCam.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The trackingPhase value that Tracking() and OnFrame treat as tracking; OnFrame saves the two
// limb references at phases 1 and 3.
constexpr int kTrackingPhase = 4;
// LostLimb counts a frame as lost only when a shift's magnitude equals this exactly.
constexpr int kSearchLimit = 15;
// The most guiding deadlines served between two frames: a panel that leaves a served
// deadline in place must not hold the clock still.
constexpr int kMostDeadlinesPerFrame = 8;
// An INDI mount answers on the real clock, not the virtual one.
constexpr int kIndiReadyMs = 15000;

// The side letter of the first limb decides which saved reference gives the columns and which
// gives the rows.
bool ServesColumns(char side) { return side == 'L' || side == 'R'; }
bool ServesRows(char side) { return side == 'U' || side == 'D'; }

// The frame format the webcam view reads from a camera that gives the program's frames.
void SetWebcamFormat()
{
    g_trackingStore.captureFormat.bmiHeader = MakeFrameFormat({kFrameWidth, kFrameHeight, 24});
}

// The five default command bytes; MeasureCommandActivity skips every other byte.
bool IsCommand(std::uint8_t byte)
{
    return byte == 'R' || byte == 'D' || byte == 'U' || byte == 'L' || byte == 'S';
}

// One axis's motions as the box heard them.
struct AxisHistory {
    int direction = 0;
    int lastMotion = 0;  // the direction of the motion that ended last
    double endedAt = 0.0;

    // The axis now goes in direction from time on: true when that begins a reversal.
    bool Follow(int next, double time)
    {
        // A repeated direction changes nothing, so a held motion is never counted as a reversal.
        if (next == direction)
            return false;
        // Only the end of a real motion is remembered, so a STOP between two motions does not
        // erase it. Example: +1 ends at 2.0 s, STOP, then -1 at 2.5 s: lastMotion is +1 and 0.5 ≤
        // kReversalWindow, so this is a reversal. A direct +1 to -1 at time t gives endedAt = t, a
        // gap of 0, and also counts.
        if (direction != 0) {
            lastMotion = direction;
            endedAt = time;
        }
        direction = next;
        return next != 0 && next == -lastMotion && time - endedAt <= kReversalWindow;
    }
};

// The simulated box's answer to a command, as the status log shows it.
bool IsBoxReply(const QString& line)
{
    // A reply line is "OK " followed by one command letter, with an optional trailing carriage
    // return.
    static const QRegularExpression reply(QStringLiteral("^OK [RDULS]\\r?$"));
    return reply.match(line).hasMatch();
}

}  // namespace

double GuidedFrame::Error() const
{
    return std::max(std::abs(errorX), std::abs(errorY));
}

double GuidedFrame::ShownError() const
{
    return std::max(std::abs(shownErrorX), std::abs(shownErrorY));
}

bool GuidedFrame::LostLimb() const
{
    // Both OnFrame's lost-limb readout and a search that ran to its edge give a shift of this
    // size.
    return std::abs(shiftW) == kSearchLimit || std::abs(shiftH) == kSearchLimit;
}

CommandCounts CountCommands(const std::vector<CControlBox::ReceivedByte>& received,
                            double fromTime)
{
    CommandCounts counts;
    for (const CControlBox::ReceivedByte& byte : received) {
        // Bytes are kept in arrival order, and those before fromTime are skipped, not counted as
        // others.
        if (byte.time < fromTime)
            continue;
        switch (byte.value) {
        case 'R':
        case 'D': ++counts.raMotions; break;
        case 'U':
        case 'L': ++counts.decMotions; break;
        case 'S': ++counts.stops; break;
        default: ++counts.others; break;
        }
    }
    return counts;
}

// Every command byte is fed to the protocol, including those before fromTime, so the axis
// directions are right once counting begins. A change is judged against the byte before, even an
// uncounted one. So the first counted byte is a change only if it differs from the last byte heard
// earlier.
CommandActivity MeasureCommandActivity(const std::vector<CControlBox::ReceivedByte>& received,
                                       double fromTime)
{
    CommandActivity activity;
    CBoxProtocol box;
    AxisHistory ra;
    AxisHistory dec;
    std::optional<std::uint8_t> previous;
    for (const CControlBox::ReceivedByte& byte : received) {
        if (!IsCommand(byte.value))
            continue;
        const bool counted = byte.time >= fromTime;
        if (counted && previous != byte.value)
            ++activity.changes;
        previous = byte.value;
        box.Receive(byte.value);
        const bool raReversal = ra.Follow(box.RaDirection(), byte.time);
        const bool decReversal = dec.Follow(box.DecDirection(), byte.time);
        if (counted)
            activity.reversals += int(raReversal) + int(decReversal);
    }
    return activity;
}

double GuidingFigures::ShareWithin(double limit) const
{
    // No frames gives a share of 0, not a division by zero.
    if (errors.empty())
        return 0.0;
    const auto within =
        std::count_if(errors.begin(), errors.end(), [limit](double e) { return e <= limit; });
    return static_cast<double>(within) / static_cast<double>(errors.size());
}

// Each frame's Error is the larger of its two limbs, so rmsError is the RMS of those maxima, not
// of a combined distance. Example: errors 3 and 4 give sqrt((9+16)/2) ≈ 3.54. With no frames from
// fromTime on, every figure stays 0.
GuidingFigures MeasureGuiding(const std::vector<GuidedFrame>& frames, double fromTime)
{
    GuidingFigures figures;
    double sumOfSquares = 0.0;
    double shownSumOfSquares = 0.0;
    double sumOfSquaresX = 0.0;
    double sumOfSquaresY = 0.0;
    for (const GuidedFrame& frame : frames) {
        if (frame.time < fromTime)
            continue;
        const double error = frame.Error();
        const double shown = frame.ShownError();
        figures.errors.push_back(error);
        sumOfSquares += error * error;
        shownSumOfSquares += shown * shown;
        sumOfSquaresX += frame.errorX * frame.errorX;
        sumOfSquaresY += frame.errorY * frame.errorY;
        figures.largestX = std::max(figures.largestX, std::abs(frame.errorX));
        figures.largestY = std::max(figures.largestY, std::abs(frame.errorY));
        figures.largestError = std::max(figures.largestError, error);
        figures.shownLargestError = std::max(figures.shownLargestError, shown);
        if (frame.LostLimb())
            ++figures.lostLimbFrames;
    }
    figures.frames = static_cast<int>(figures.errors.size());
    if (figures.frames > 0) {
        figures.rmsError = std::sqrt(sumOfSquares / figures.frames);
        figures.shownRmsError = std::sqrt(shownSumOfSquares / figures.frames);
        figures.rmsX = std::sqrt(sumOfSquaresX / figures.frames);
        figures.rmsY = std::sqrt(sumOfSquaresY / figures.frames);
    }
    return figures;
}

// Any frame outside tolerance on either axis ends the present run. The result counts from since to
// the start of the first run that lasts hold seconds. Example: since 10.0, a run from 12.0 on,
// hold 1.0: the first frame at or after 13.0 returns 2.0. A run still short of hold at the last
// frame gives none.
std::optional<double> TimeToSettle(const std::vector<GuidedFrame>& frames, double since,
                                   double tolerance, double hold)
{
    std::optional<double> within;  // the first frame of the present run within tolerance
    for (const GuidedFrame& frame : frames) {
        if (frame.time < since)
            continue;
        if (std::abs(frame.errorX) > tolerance || std::abs(frame.errorY) > tolerance) {
            within.reset();
            continue;
        }
        if (!within)
            within = frame.time;
        if (frame.time - *within >= hold)
            return *within - since;
    }
    return std::nullopt;
}

CSteppedGuiding::CSteppedGuiding(const ObservatoryOptions& options, PanelOptions panel)
    : m_observatory(options), m_panelOptions(std::move(panel))
{
}

// The panel goes first, before the view it may still use is deleted.
CSteppedGuiding::~CSteppedGuiding()
{
    m_panel.reset();
    // The program keeps the view to its end; here it goes with the panel.
    delete g_pWebCam;
    g_pWebCam = nullptr;
    // m_previousDir is set only once Start has entered the work folder, and the factory is swapped
    // right after. Both are therefore restored together, or neither is.
    if (!m_previousDir.isEmpty()) {
        SetCaptureDriverFactory(std::move(m_previousFactory));
        QDir::setCurrent(m_previousDir);
    }
}

bool CSteppedGuiding::Start(std::string* error)
{
    auto fail = [error](const std::string& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // The order matters: the box is opened and the ports pointed at it, then the folder and
    // factory are set, all before the panel exists and its buttons are pressed.
    if (!m_workDir.isValid())
        return fail("no temporary working folder");
    std::string boxError;
    if (!m_observatory.Open(&boxError))
        return fail("the simulated control box cannot start: " + boxError);
    m_observatory.PointPortsAtBox();

    // The settings file of a first run, in a folder of its own.
    const QString previousDir = QDir::currentPath();
    if (!QDir::setCurrent(m_workDir.path()))
        return fail("cannot enter the temporary working folder");
    // Assigned only after the change of folder succeeds, so the destructor does not restore a
    // folder that was never left.
    m_previousDir = previousDir;
    // No camera: the frames come from Step, on the virtual clock.
    m_previousFactory =
        SetCaptureDriverFactory([](int) { return std::unique_ptr<CCaptureDriver>(); });

    m_panel = std::make_unique<CVeskoraDlg>(m_panelOptions);
    if (!m_panel->Create(nullptr))
        return fail("the control panel cannot be created");
    m_panel->ShowWindow(SW_SHOW);
    WatchStatusLog();
    // The guide record, log and graph run on the virtual clock, as on a camera's frames.
    m_panel->GuideMonitor()->UseClock([this] { return m_observatory.Time(); });
    SetWebcamFormat();

    // The panel's guiding runs on the simulation's clock.
    m_panel->SetGuidingClock([this] { return m_observatory.Time(); });
    for (int id : {IDC_CONNECT, IDC_TRACK_TOGGLE}) {
        if (!ClickButton(id))
            return fail("the panel has no button " + std::to_string(id));
    }
    // With no INDI target the deadline is 0 and has already expired, so the loop never runs and
    // the serial link must be open as soon as the click returns. Otherwise each pass waits up to
    // 50 ms for events.
    const QDeadlineTimer indiReady(m_panelOptions.indiTarget.isEmpty() ? 0 : kIndiReadyMs);
    while (!m_panel->IsLinkOpen() && !indiReady.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!m_panel->IsLinkOpen())
        return fail("the panel did not connect: " + m_panel->StatusText().toStdString());
    if (g_trackingStore.trackingEnabled != 1)
        return fail("frame processing did not switch on");
    // Message boxes from start-up are dropped, so Boxes() holds only those shown during guiding.
    m_boxes.Clear();
    return true;
}

bool CSteppedGuiding::ClickButton(int id)
{
    // False for no panel, no control with that id, or a control that is not a button.
    CWnd* control = m_panel ? m_panel->GetDlgItem(id) : nullptr;
    auto* button = control ? qobject_cast<QAbstractButton*>(control->GetWidget()) : nullptr;
    if (!button)
        return false;
    button->click();
    return true;
}

CalibrationResult CSteppedGuiding::Calibrate()
{
    m_panel->StartCalibration();
    // Calibration is capped at 120 virtual seconds, so a panel that never ends it cannot hang the
    // test.
    const double end = m_observatory.Time() + 120.0;
    while (m_panel->CalibrationRunning() && m_observatory.Time() < end)
        Step();
    // Tracking is turned back on if the calibration left frame processing off.
    if (g_trackingStore.trackingEnabled == 0)
        ClickButton(IDC_TRACK_TOGGLE);
    return m_panel->LastCalibration();
}

void CSteppedGuiding::SetDirections(const GuidingDirections& directions)
{
    m_panel->SetDirections(directions);
}

void CSteppedGuiding::UseMode(const GuidingSettings& settings)
{
    m_panel->SetTrackingSettings(settings);
}

void CSteppedGuiding::UseGuideRates(const GuideRates& rates)
{
    m_panel->SetGuideRates(rates);
}

void CSteppedGuiding::ClickLimb(int cx, int cy)
{
    SelectLimbPoint(cx, cy);
    Step();
}

void CSteppedGuiding::ClickLimbsWhereTheDiscIs()
{
    const CMount& mount = m_observatory.Mount();
    const SunAppearance& sun = m_observatory.Renderer().Appearance();
    // These are picture coordinates, with rows rising from the bottom. Example: centreY 120,
    // offset 0, radius 100 gives bottomRow 20, which is clicked at view row 240 - 20 = 220.
    const int leftX = static_cast<int>(std::lround(sun.centreX + mount.OffsetX() - sun.radius));
    const int middleY = static_cast<int>(std::lround(sun.centreY + mount.OffsetY()));
    const int middleX = static_cast<int>(std::lround(sun.centreX + mount.OffsetX()));
    const int bottomRow = static_cast<int>(std::lround(sun.centreY + mount.OffsetY() - sun.radius));
    // View rows count from the top, the picture's from the bottom.
    ClickLimb(leftX, kFrameHeight - middleY);
    ClickLimb(middleX, kFrameHeight - bottomRow);
}

void CSteppedGuiding::Step()
{
    // Taken before the frame is drawn, so each step spans exactly kFrameInterval however many
    // deadlines are served.
    const double nextFrame = m_observatory.Time() + kFrameInterval;
    m_observatory.Step(0.0, [this](std::uint8_t* data, std::size_t size) { OnFrame(data, size); });
    ServeGuidingDeadlines(nextFrame);
    m_observatory.AdvanceTo(nextFrame);
    // The box's replies reach the panel's status log, as they would between frames.
    QCoreApplication::processEvents();
    // The guard's box stays where its status line is soon replaced by the box's reply.
    if (!m_guardFiredAt) {
        for (const MessageBoxRequest& box : m_boxes.Boxes()) {
            if (box.text == kRunawayBoxText)
                m_guardFiredAt = m_observatory.Time();
        }
    }
}

void CSteppedGuiding::ServeGuidingDeadlines(double nextFrame)
{
    for (int served = 0; served < kMostDeadlinesPerFrame; ++served) {
        const std::optional<double> deadline = m_panel->NextGuidingDeadline();
        // A deadline at or after the next frame is left for a later step. The loop cap keeps a
        // deadline that is never moved from stalling the clock.
        if (!deadline || !(*deadline < nextFrame))
            return;
        m_observatory.AdvanceTo(*deadline);
        m_panel->OnGuidingDeadline();
        // The box reads each command at its deadline, so the mount moves on time rather than at
        // the next frame.
        m_observatory.ReadBox();
    }
}

void CSteppedGuiding::Knock(double dx, double dy)
{
    CMount& mount = m_observatory.Mount();
    mount.SetPointing(mount.PointingX() + dx, mount.PointingY() + dy);
}

void CSteppedGuiding::Run(double seconds)
{
    // Half an interval is taken off so rounding in the clock cannot add an extra frame. Example:
    // Run(0.66) stops after 10 steps, although a sum of ten 0.066 steps may land just below 0.66.
    const double end = m_observatory.Time() + seconds - kFrameInterval / 2;
    while (m_observatory.Time() < end)
        Step();
}

bool CSteppedGuiding::Tracking() const
{
    // Both must hold: processing on, and the handler past side detection.
    return g_trackingStore.trackingEnabled == 1 && g_trackingStore.trackingPhase == kTrackingPhase;
}

QString CSteppedGuiding::TrackShiftText() const
{
    return m_panel ? m_panel->TrackShiftText() : QString();
}

int CSteppedGuiding::CountStatusLines(std::string_view text, double fromTime) const
{
    // An empty text is contained in every line, so it counts them all.
    const QString wanted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return static_cast<int>(std::count_if(m_statusLines.begin(), m_statusLines.end(),
                                          [&](const StatusLine& line) {
                                              return line.time >= fromTime && line.text.contains(wanted);
                                          }));
}

// The panel's lines are appended to the log; the box's replies replace it. Each change is
// seen as it is shown, before the next reply replaces it.
void CSteppedGuiding::WatchStatusLog()
{
    CWnd* control = m_panel->GetDlgItem(IDC_STATUS);
    auto* edit = control ? qobject_cast<QPlainTextEdit*>(control->GetWidget()) : nullptr;
    if (!edit)
        return;
    m_statusShown = edit->toPlainText();
    // With edit as the connection's context, the handler stops when the edit is destroyed. The
    // starting snapshot keeps text shown before this call out of m_statusLines.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                     [this, edit] { OnStatusShown(edit->toPlainText()); });
}

void CSteppedGuiding::OnStatusShown(const QString& shown)
{
    // Only appended text yields lines. A replacement, such as a box reply, just updates the
    // snapshot. Each line gets the virtual time at which it appeared.
    if (shown.size() > m_statusShown.size() && shown.startsWith(m_statusShown)) {
        const QStringList added = shown.mid(m_statusShown.size()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : added) {
            if (!IsBoxReply(line))
                m_statusLines.push_back({m_observatory.Time(), line});
        }
    }
    m_statusShown = shown;
}

void CSteppedGuiding::OnFrame(std::uint8_t* data, std::size_t size)
{
    // The mount and the phase are read before the handler runs, because the handler moves on from
    // phase 1 or 3 while taking the reference from this very frame.
    const CMount& mount = m_observatory.Mount();
    const Offset shown{mount.OffsetX(), mount.OffsetY()};
    const Offset pointing{mount.PointingX(), mount.PointingY()};
    const TrackingStore& store = g_trackingStore;
    const int phaseBefore = store.trackingPhase;
    // The fill overwrites the rendered picture, but the errors below still come from the simulated
    // mount, which the handler cannot see.
    if (m_fill)
        m_fill(data, size);

    VIDEOHDR frame{};
    frame.lpData = data;
    frame.dwBufferLength = frame.dwBytesUsed = static_cast<DWORD>(size);
    // The frame time is virtual milliseconds, so 0.066 s becomes 66.
    frame.dwTimeCaptured = static_cast<DWORD>(std::lround(m_observatory.Time() * 1000.0));
    OnCaptureFrame(nullptr, &frame);

    if (store.trackingEnabled == 0)
        return;
    // Side detection has just copied the limb's reference patch out of this frame.
    if (phaseBefore == 1)
        m_reference1 = shown;
    if (phaseBefore == 3)
        m_reference2 = shown;
    if (store.trackingPhase != kTrackingPhase)
        return;
    // Set on the first frame seen in the tracking phase and never moved afterwards.
    if (!m_trackingStart)
        m_trackingStart = m_observatory.Time();

    GuidedFrame guided;
    guided.time = m_observatory.Time();
    // A first limb on L or R gives reference 1 for the columns and reference 2 for the rows; any
    // other side swaps them.
    const Offset& columns = ServesColumns(store.limPosition1) ? m_reference1 : m_reference2;
    const Offset& rows = ServesRows(store.limPosition1) ? m_reference1 : m_reference2;
    // The references are pictures, shake and all: that is where the tracker brings the
    // limb back to.
    guided.errorX = pointing.x - columns.x;
    // Error is measured from the pointing, which has no seeing shake; the shown errors below use
    // the picture's offset, shake included.
    guided.errorY = pointing.y - rows.y;
    guided.shownErrorX = shown.x - columns.x;
    guided.shownErrorY = shown.y - rows.y;
    // The precise mode shows tenths, and "추적 실패" for a lost limb: the search's limit.
    static const QRegularExpression readout(
        QStringLiteral("^RA방향(-?\\d+(?:\\.\\d)?) DEC방향(-?\\d+(?:\\.\\d)?)$"));
    const QString text = m_panel->TrackShiftText();
    const QRegularExpressionMatch match = readout.match(text);
    if (match.hasMatch()) {
        // Tenths are rounded half away from zero: -2.5 becomes -3 and 0.4 becomes 0. A readout
        // matching neither form leaves both shifts at 0.
        guided.shiftW = static_cast<int>(std::lround(match.captured(1).toDouble()));
        guided.shiftH = static_cast<int>(std::lround(match.captured(2).toDouble()));
    } else if (text == QString::fromUtf8(kLimbLostReadout.data(), static_cast<qsizetype>(kLimbLostReadout.size()))) {
        guided.shiftW = guided.shiftH = kMaxShift;
    }
    m_tracked.push_back(guided);
}
