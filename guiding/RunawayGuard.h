#pragma once
// The runaway guard: notices corrections that push the limb away instead of bringing it
// back, as they do when the guiding directions do not fit the telescope.
//
// It follows each run of one correction, for each picture axis on its own: from the
// frame whose shifts first called for it, on through frames where the tracker sends that
// correction, a correction on the other axis, or briefly nothing (seeing makes a limb
// near the 4-pixel bound call for it on and off), until the tracker calls for the
// opposite correction or has not called for this one for a while. Over a run the shifts
// are compared with where the run started: the middle value of the last three frames
// then, so one frame's seeing cannot shift the start, counting only frames since the
// last correction took effect, and along the corrected axis no nearer than the frame
// that called for it; the seeing of the frames between does not add up. On a
// telescope whose directions fit, the corrected shift comes back within a few frames. A
// run has gone wrong when
//  - the corrected axis's shift has moved 3 pixels further away (the axis is reversed, or
//    the mount does not move at all while the drift goes on), or
//  - the other axis's shift has moved 3 pixels, either way, and further than the
//    corrected one came back (the command moves the other picture axis: the camera is
//    turned by a quarter, RA and DEC are swapped). A correction on the other axis moves
//    it by design: after one, the other axis counts again from the middle of the next
//    three frames.
// The guard fires when a run has gone wrong on three frames in a row, so neither seeing
// nor a search that strays to a wrong match for a frame or two can fire it. Shifts are the tracker's, whole pixels; the
// search's limit of 15 counts as 15, a lower bound of how far a lost limb went.
#include "settings/MotionCommand.h"

#include <array>

constexpr int kRunawayMove = 3;
constexpr int kRunawayFrames = 3;
// A run goes on while its correction was called for this recently.
constexpr double kRunawayPause = 0.3;
// Frames further apart than this do not continue a run: the motion may have been stopped
// meanwhile.
constexpr double kRunawayMaxFrameGap = 1.0;

class CRunawayGuard {
public:
    // On by default.
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }

    // One tracked frame: its time in seconds, the shifts it measured and the correction
    // the tracker chose from them (before the guiding directions turn it into a mount
    // command). True, once, when the guard fires: the caller sends STOP in place of the
    // command, switches processing off and tells the operator (kRunawayLogText,
    // kRunawayBoxText).
    bool OnTrackedFrame(double time, int shiftW, int shiftH, MotionCommand trackerCommand);

    bool Fired() const { return m_fired; }
    // Tracking starts again: forget the run and arm the guard.
    void Reset();

private:
    struct Run {
        MotionCommand command = MotionCommand::Stop;  // STOP: no run on this axis
        int startW = 0;  // where the run started
        int startH = 0;
        double lastCorrection = 0.0;  // the last frame that called for the run's correction
        bool acrossCounts = true;  // the other axis's move counts: not corrected meanwhile
        int acrossWait = 0;  // frames until the other axis counts again after its correction
        int wrongFrames = 0;  // frames in a row the run has looked wrong, up to the last
    };

    bool GoneWrong(const Run& run, int shiftW, int shiftH) const;
    void CountAcrossAgain(Run& run, MotionCommand trackerCommand, int axis);
    void Remember(int shiftW, int shiftH);
    void Start(Run& run, double time, MotionCommand command);

    bool m_enabled = true;
    bool m_fired = false;
    std::array<Run, 2> m_runs;  // the column axis's, the row axis's
    double m_lastTime = 0.0;
    // The last frames' shifts since the last correction, up to three, newest at
    // m_recentNext - 1.
    std::array<int, 3> m_recentW{};
    std::array<int, 3> m_recentH{};
    int m_recentNext = 0;
    int m_recentCount = 0;
};
