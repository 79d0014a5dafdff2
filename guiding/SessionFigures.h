#pragma once
// The figures of one tracking session, gathered from the guide record and told to the
// operator in one status-log line when tracking ends.
//   RMS of each axis: over the frames whose limb was found (a lost frame's 15 is the
//     search's limit, not a measurement), both ways: about the reference, the error from
//     what the operator asked to hold, and about the mean, the spread that other tools
//     call RMS. Where the default step parks the limb a few pixels off, the first is
//     mostly that offset and the second the seeing and the corrections.
//   Inside the band: frames whose two shifts are both within +-3 px, where the tracker
//     sends no correction, as a share of all frames (lost frames count as outside).
//   Commands: corrections started, that is frames whose command is not STOP and differs
//     from the frame before (a new direction, or a correction after a STOP).
//   Duration: tracked time only, the time from each frame to the next; a gap longer than
//     kTrackedGap (the camera stalled, the mount stopped) adds only that much.
//   The RMS are told only over kRmsFrames measured frames or more; fewer show "—".
#include "guiding/GuideSample.h"

#include <string>

struct SessionRms {
    double referenceRa = 0.0;  // pixels, about zero
    double referenceDec = 0.0;
    double meanRa = 0.0;  // pixels, about the session's mean
    double meanDec = 0.0;
};

class CSessionFigures {
public:
    static constexpr int kBand = 3;
    static constexpr double kTrackedGap = 1.0;
    static constexpr int kRmsFrames = 30;

    // A start mark begins the figures afresh, frames add to them, an end mark closes
    // them.
    void Add(const GuideSample& sample);

    double Duration() const { return m_tracked; }
    int Frames() const { return m_frames; }
    // Frames whose limb was found: the ones the RMS are taken over.
    int MeasuredFrames() const { return m_frames - m_lostFrames; }
    int LostFrames() const { return m_lostFrames; }
    int Commands() const { return m_commands; }
    double RmsW() const;
    double RmsH() const;
    SessionRms Rms() const;
    double ShareInsideBand() const;  // 0 to 1

    // The status-log line, without its leading line break; with the picture's scale in
    // arc-seconds per pixel (0: unknown) the RMS are also given in arc-seconds.
    std::string Summary(double imageScale = 0.0) const;

private:
    void Track(double time);

    double m_last = 0.0;  // the last mark's or frame's time
    double m_tracked = 0.0;
    int m_frames = 0;
    int m_lostFrames = 0;
    int m_insideBand = 0;
    int m_commands = 0;
    double m_sumW = 0.0;
    double m_sumH = 0.0;
    double m_sumSquaresW = 0.0;
    double m_sumSquaresH = 0.0;
    MotionCommand m_previous = MotionCommand::Stop;
};
