#pragma once
// The runaway guard: notices corrections that push the limb away instead of bringing it
// back, as they do when the guiding directions do not fit the telescope.
//
// It follows each run of one correction, for each picture axis on its own: from the
// frame whose shifts first called for it, on through frames where the tracker calls for
// it again, corrects the other axis, or briefly calls for nothing (seeing makes a limb
// near the 4-pixel bound call for it on and off), until the tracker calls for the
// opposite correction or has not called for this one for a while. Over a run the shifts
// are compared with where the run started: the middle value of the last five frames
// before it, counting only frames since the last correction, and along the corrected axis
// no nearer than the frame that called for it. Where the run has got to is the middle
// value of the last five frames, so seeing on single frames moves neither end. A run has
// gone wrong when
//  - the corrected axis's shift has moved 3 pixels further away (the axis is reversed, or
//    the mount does not move at all while the drift goes on), or
//  - the correction has been called for on every frame for kRunawayHold (but those that
//    correct the other axis) and its axis has not come back at all (the command moves
//    the other picture axis, or nothing), or
//  - the other axis's shift has moved 3 pixels, either way, while the corrected one has
//    not come back, or 4 and further than the corrected one came back (the command moves
//    the other picture axis: the camera is turned by a quarter, RA and DEC are swapped).
//    The other axis counts from three frames in a row that follow one another without a
//    leap on either axis: a correction of its own moves it by design, where two matches
//    score alike the search leaps between them for a few frames at a time, and a gust
//    throws the whole picture for a few frames.
// The guard fires when a run has looked wrong on three frames in a row and the newest
// frame alone looks wrong too: a gust throws the whole picture for three frames, and the
// middle of five follows it for three frames after it let go. A fast guide rate
// can carry the limb out of the tracker's search sooner: two frames at the search's
// limit, on the side the run pushes it to, with none between that finds the limb well
// inside the search, fire the guard too (the tracker then stops only because it lost the
// limb, so the run goes on through them). Once at the limit is no proof: the search can
// stray. A leap within the search further than any correction moves the picture in a
// frame is a knock: the runs start again after it.
#include "settings/MotionCommand.h"

#include <array>

constexpr int kRunawayMove = 3;
// Across, seeing moves the limb too while a run goes on: once the correction has brought
// its own axis back at all, the other axis must have moved this far.
constexpr int kRunawayAcrossMove = 4;
// Where a run starts and where it has got to are each the middle value of this many
// frames: seeing shakes each frame on its own.
constexpr int kRunawayWindow = 5;
// The other axis counts again this many frames after a correction of its own: the middle
// of five is then at most one frame's correction off.
constexpr int kRunawaySettle = 3;
constexpr int kRunawayFrames = 3;
constexpr int kRunawayLostFrames = 2;
// A correction called for on every frame this long has moved the limb back by 5 pixels
// at the slowest guide rate, even when the box answers a few frames late.
constexpr double kRunawayHold = 1.0;
// Between two frames the picture moves less than this, even at a fast guide rate; the
// search's leap to a wrong match does not.
constexpr int kRunawayStep = 3;
// A leap further than this between two frames, within the search, is the tube knocked:
// the picture moves less than kRunawayStep a frame under any correction, and seeing's
// single frames stay within a pixel or two.
constexpr int kRunawayKnock = 4;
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
    // The last kRunawayWindow frames' shifts, newest at next - 1.
    struct Recent {
        std::array<int, kRunawayWindow> w{};
        std::array<int, kRunawayWindow> h{};
        int next = 0;
        int count = 0;

        void Add(int shiftW, int shiftH);
        void Clear() { count = next = 0; }
        int MiddleW() const { return Middle(w); }
        int MiddleH() const { return Middle(h); }
        int NewestW() const { return w[Back(0)]; }
        int NewestH() const { return h[Back(0)]; }
        // The axis's shift (0 columns, 1 rows) leapt between two of the frames kept,
        // further than the picture can move.
        bool Jumped(int axis, int step = kRunawayStep) const;
        // Either axis moved kRunawayStep or more between two of the frames kept: a gust or a
        // knock may have thrown the picture on some of them.
        bool Thrown() const { return Jumped(0, kRunawayStep - 1) || Jumped(1, kRunawayStep - 1); }

    private:
        int Back(int frames) const { return (next + kRunawayWindow - 1 - frames) % kRunawayWindow; }
        int Middle(const std::array<int, kRunawayWindow>& values) const;
    };

    struct Run {
        MotionCommand command = MotionCommand::Stop;  // STOP: no run on this axis
        int startW = 0;  // where the run started
        int startH = 0;
        double lastCorrection = 0.0;  // the last frame that called for the run's correction
        double streakStart = 0.0;  // the first of the frames in a row that called for it or the other axis's
        int acrossWait = 0;  // frames until the other axis's move counts again; 0: it counts
        int wrongFrames = 0;  // frames in a row the run has looked wrong, up to the last
        int limitFrames = 0;  // frames the limb was lost where the run pushes it, lately

        bool AcrossCounts() const { return acrossWait == 0; }
    };

    bool AnyRunLooksWrong() const;
    // Whether the run looks wrong with the picture's shifts now at nowW, nowH.
    bool GoneWrong(const Run& run, double time, int nowW, int nowH) const;
    bool LostWherePushed(const Run& run, int shiftW, int shiftH) const;
    void CountAcrossAgain(Run& run, MotionCommand trackerCommand, int axis, bool lost);
    void Start(Run& run, double time, MotionCommand command);

    bool m_enabled = true;
    bool m_fired = false;
    std::array<Run, 2> m_runs;  // the column axis's, the row axis's
    double m_lastTime = 0.0;
    Recent m_recent;  // every frame
    Recent m_quiet;   // only the frames since the last correction
};
