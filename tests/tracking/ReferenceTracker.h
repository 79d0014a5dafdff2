#pragma once
// A plain, literal version of the tracker's rules, kept only to check the program's
// optimised frame handler against: same inputs, same store, same texts and commands.
// It works on its own store and records what it would show and send.
#include "platform/dialog/VideoTypes.h"
#include "settings/MotionCommand.h"
#include "tracking/TrackingStore.h"

#include <string>
#include <vector>

class CReferenceTracker {
public:
    CReferenceTracker();

    void OnCaptureFrame(VIDEOHDR* frame);
    void SelectLimbPoint(int cx, int cy);
    void OnTrackToggle();
    void OnTrackPointReset();
    void TrackLimb();
    float MatchScore(char axis, int shift) const;
    int SearchShift(char axis) const;

    TrackingStore store{};
    bool hasPanel = true;  // whether a tracking panel is published
    MotionCommand lastCommand = MotionCommand::Stop;
    std::vector<std::string> readouts;
    std::vector<MotionCommand> commands;
    std::vector<std::string> boxes;

private:
    void DetectLimbSide();
    void SideTest(const std::uint8_t* p, char& s, std::uint8_t* q);
    void Send(MotionCommand command);
};
