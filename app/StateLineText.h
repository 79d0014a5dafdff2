#pragma once
// The state line under the webcam picture, as words: what a glance must tell, most
// important first: the link, what guiding does, a recording or a replay, and the last
// event with its time. The line is cut from its end when it does not fit.
#include <QDateTime>
#include <QString>

#include <cstdint>

enum class LinkState { Closed, Open, WatchingReplug };
enum class GuidingState { Off, ChoosingLimbs, Default, Precise, LimbLost, Calibrating };
// Quiet: nothing runs; Active: guiding or calibrating; Alarm: a limb or the link is lost.
enum class StateTone { Quiet, Active, Alarm };

struct PanelStatus {
    bool simulated = false;
    LinkState link = LinkState::Closed;
    QString port;
    GuidingState guiding = GuidingState::Off;
    QString calibrationStep;  // while calibrating: the command in force and how far the Sun moved
    bool recording = false;
    std::uint64_t recordedFrames = 0;
    std::uint64_t droppedFrames = 0;
    QString replayFile;  // the file's name; empty without --replay
    bool replayEnded = false;
    bool replayWithoutFrames = false;  // the file gave no frame to show
    QDateTime lastEventTime;
    QString lastEvent;
};

QString StateLineText(const PanelStatus& status);
StateTone StateLineTone(const PanelStatus& status);
