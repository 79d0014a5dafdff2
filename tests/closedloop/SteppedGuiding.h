#pragma once
// The whole guiding loop on a virtual clock: the real control panel, connected through
// its own port object and a real pseudo-terminal to the simulated control box, fed one
// simulated webcam frame at a time. What the box hears moves the mount; the next frame
// shows where the Sun went. Corrections the panel ends on its own timer end between
// frames, on time. Shared by the closed-loop tests and the guiding report.
#include "app/PanelOptions.h"
#include "guiding/Calibration.h"
#include "guiding/GuidingDirections.h"
#include "guiding/GuidingSettings.h"
#include "platform/capture/CaptureDrivers.h"
#include "platform/dialog/MessageBox.h"
#include "sim/SimulatedObservatory.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CVeskoraDlg;

// One frame processed while tracking. The errors say how far the picture has moved
// across each limb since that limb's reference patch was taken: along the columns for the
// RA limb, along the rows for the DEC limb. The guiding is judged by where the mount
// points (the picture without the seeing shake, which no correction can take out); the
// picture as the frame shows it, shake included, is kept beside it.
struct GuidedFrame {
    double time = 0.0;  // virtual seconds of the frame
    double errorX = 0.0;
    double errorY = 0.0;
    double shownErrorX = 0.0;
    double shownErrorY = 0.0;
    int shiftW = 0;  // as the panel's tracking readout showed them
    int shiftH = 0;

    // The larger of the two limbs' errors, in pixels.
    double Error() const;
    double ShownError() const;
    bool LostLimb() const;  // the search ran to its limit on either axis
};

// What the box heard, by kind, with the five default command strings.
struct CommandCounts {
    int raMotions = 0;   // RA+ "R", RA- "D"
    int decMotions = 0;  // DEC+ "U", DEC- "L"
    int stops = 0;       // "S"
    int others = 0;      // any other byte
};
CommandCounts CountCommands(const std::vector<CControlBox::ReceivedByte>& received,
                            double fromTime = 0.0);

// How busy the box was kept from fromTime on, with the five default command strings.
struct CommandActivity {
    // Command bytes that differ from the command heard before them, STOP included.
    int changes = 0;
    // Motions on an axis opposite to that axis's motion before, begun at most
    // kReversalWindow seconds after it ended (at once, when one replaces the other).
    int reversals = 0;
};
constexpr double kReversalWindow = 1.0;
CommandActivity MeasureCommandActivity(const std::vector<CControlBox::ReceivedByte>& received,
                                       double fromTime = 0.0);

// The guiding quality of the tracked frames from fromTime on.
struct GuidingFigures {
    int frames = 0;
    double rmsError = 0.0;  // of the larger of the two limbs' errors
    double largestError = 0.0;
    double rmsX = 0.0;  // each limb on its own: the RA limb along the columns
    double rmsY = 0.0;  // and the DEC limb along the rows
    double largestX = 0.0;
    double largestY = 0.0;
    double shownRmsError = 0.0;
    double shownLargestError = 0.0;
    int lostLimbFrames = 0;
    std::vector<double> errors;  // per frame, in order

    // The share of frames (0 to 1) whose error is at most limit pixels.
    double ShareWithin(double limit) const;
};
GuidingFigures MeasureGuiding(const std::vector<GuidedFrame>& frames, double fromTime);

// Seconds from since until the first tracked frame from which both limbs' errors stay
// within tolerance pixels for hold seconds of frames; none when the frames never do.
std::optional<double> TimeToSettle(const std::vector<GuidedFrame>& frames, double since,
                                   double tolerance = 1.0, double hold = 1.0);

// A line the panel added to its status log, at a virtual time.
struct StatusLine {
    double time = 0.0;
    QString text;
};

class CSteppedGuiding {
public:
    static constexpr double kFrameInterval = 0.066;  // the view's preview interval, seconds

    // The panel starts with the command line's options given; by default with none.
    explicit CSteppedGuiding(const ObservatoryOptions& options = {}, PanelOptions panel = {});
    ~CSteppedGuiding();
    CSteppedGuiding(const CSteppedGuiding&) = delete;
    CSteppedGuiding& operator=(const CSteppedGuiding&) = delete;

    // Opens the box on its pseudo-terminal, starts the panel in a fresh working folder
    // with no camera, presses "RS232 연결" (COM1, the box, or the INDI mount the panel's
    // options name, waited for) and "추적시작". False, with the reason, when the link does
    // not come up. Boxes shown before this returns are
    // dropped from Boxes().
    bool Start(std::string* error);

    // Calibration from the panel's menu, run frame by frame to its end; processing is on
    // again after it, as Start left it.
    CalibrationResult Calibrate();
    void SetDirections(const GuidingDirections& directions);
    // "추적 설정" as the operator leaves it: the guiding mode and the seeing average.
    void UseMode(const GuidingSettings& settings);
    // The guide rates as a calibration would have kept them, without calibrating.
    void UseGuideRates(const GuideRates& rates);
    // When the panel's runaway guard stopped tracking, if it did.
    std::optional<double> GuardFiredAt() const { return m_guardFiredAt; }

    // A press at (cx, cy) of the webcam picture, then the frame that detects its side.
    void ClickLimb(int cx, int cy);
    // The left limb and the bottom limb clicked where the disc now is (after a
    // calibration has moved it, say).
    void ClickLimbsWhereTheDiscIs();
    // One frame: drawn, handed to the frame handler as the capture service would, the
    // command it wrote read by the box. Then up to the next frame: at each of the panel's
    // guiding deadlines due before it the mount is moved up to the deadline, the panel
    // acts on it and the box reads what it wrote; then the rest of the frame interval.
    void Step();
    void Run(double seconds);
    // The tube is knocked: the mount's pointing jumps by (dx, dy) pixels of the picture.
    void Knock(double dx, double dy);

    bool Tracking() const;
    // Virtual time of the first tracked frame; none before tracking starts.
    std::optional<double> TrackingStart() const { return m_trackingStart; }
    const std::vector<GuidedFrame>& TrackedFrames() const { return m_tracked; }
    const std::vector<MessageBoxRequest>& Boxes() const { return m_boxes.Boxes(); }
    QString TrackShiftText() const;
    // The lines the panel added to its status log since Start; the box's replies, which
    // replace the log, are not among them.
    const std::vector<StatusLine>& StatusLines() const { return m_statusLines; }
    // How many of those lines from fromTime on hold text; every one for an empty text.
    int CountStatusLines(std::string_view text, double fromTime = 0.0) const;

    CSimulatedObservatory& Observatory() { return m_observatory; }
    CVeskoraDlg& Panel() { return *m_panel; }
    // A press of one of the panel's buttons; false when it has none with that id.
    bool ClickButton(int id);

    // From now on each step's picture is the one fill writes over the rendered frame (a
    // replayed recording): the box and the mount still run, but the mount is not seen.
    using FrameFill = std::function<void(std::uint8_t* data, std::size_t size)>;
    void ReplaceFrames(FrameFill fill) { m_fill = std::move(fill); }

private:
    struct Offset {
        double x = 0.0;
        double y = 0.0;
    };
    void OnFrame(std::uint8_t* data, std::size_t size);
    void ServeGuidingDeadlines(double nextFrame);
    void WatchStatusLog();
    void OnStatusShown(const QString& shown);

    CSimulatedObservatory m_observatory;
    MessageBoxRecorder m_boxes;
    PanelOptions m_panelOptions;
    QTemporaryDir m_workDir;
    QString m_previousDir;
    CaptureDriverFactory m_previousFactory;
    std::unique_ptr<CVeskoraDlg> m_panel;
    Offset m_reference1;  // the picture's offset on the frame of each limb's reference
    Offset m_reference2;
    std::optional<double> m_trackingStart;
    std::vector<GuidedFrame> m_tracked;
    std::optional<double> m_guardFiredAt;
    FrameFill m_fill;
    QString m_statusShown;
    std::vector<StatusLine> m_statusLines;
};
