#pragma once
// The whole guiding loop on a virtual clock: the real control panel, connected through
// its own port object and a real pseudo-terminal to the simulated control box, fed one
// simulated webcam frame at a time. What the box hears moves the mount; the next frame
// shows where the Sun went. Shared by the closed-loop tests and the guiding report.
#include "guiding/Calibration.h"
#include "guiding/GuidingDirections.h"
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

// The guiding quality of the tracked frames from fromTime on.
struct GuidingFigures {
    int frames = 0;
    double rmsError = 0.0;
    double largestError = 0.0;
    double shownRmsError = 0.0;
    double shownLargestError = 0.0;
    int lostLimbFrames = 0;
    std::vector<double> errors;  // per frame, in order

    // The share of frames (0 to 1) whose error is at most limit pixels.
    double ShareWithin(double limit) const;
};
GuidingFigures MeasureGuiding(const std::vector<GuidedFrame>& frames, double fromTime);

class CSteppedGuiding {
public:
    static constexpr double kFrameInterval = 0.066;  // the view's preview interval, seconds

    explicit CSteppedGuiding(const ObservatoryOptions& options = {});
    ~CSteppedGuiding();
    CSteppedGuiding(const CSteppedGuiding&) = delete;
    CSteppedGuiding& operator=(const CSteppedGuiding&) = delete;

    // Opens the box on its pseudo-terminal, starts the panel in a fresh working folder
    // with no camera, presses "RS232 연결" (COM1, the box) and "추적시작". False, with the
    // reason, when the link does not come up. Boxes shown before this returns are
    // dropped from Boxes().
    bool Start(std::string* error);

    // Calibration from the panel's menu, run frame by frame to its end; processing is on
    // again after it, as Start left it.
    CalibrationResult Calibrate();
    void SetDirections(const GuidingDirections& directions);
    // When the panel's runaway guard stopped tracking, if it did.
    std::optional<double> GuardFiredAt() const { return m_guardFiredAt; }

    // A press at (cx, cy) of the webcam picture, then the frame that detects its side.
    void ClickLimb(int cx, int cy);
    // One frame: drawn, handed to the frame handler as the capture service would, the
    // command it wrote read by the box, the mount moved on by one frame interval.
    void Step();
    void Run(double seconds);

    bool Tracking() const;
    // Virtual time of the first tracked frame; none before tracking starts.
    std::optional<double> TrackingStart() const { return m_trackingStart; }
    const std::vector<GuidedFrame>& TrackedFrames() const { return m_tracked; }
    const std::vector<MessageBoxRequest>& Boxes() const { return m_boxes.Boxes(); }
    QString TrackShiftText() const;

    CSimulatedObservatory& Observatory() { return m_observatory; }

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
    bool ClickButton(int id);

    CSimulatedObservatory m_observatory;
    MessageBoxRecorder m_boxes;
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
};
