#include "tracking/LimbTracking.h"

#include "tracking/LimbSide.h"
#include "tracking/ShiftSearch.h"
#include "tracking/TrackingPanel.h"
#include "tracking/TrackingStore.h"

#include <cstdio>
#include <string>

MotionCommand g_lastTrackingCommand = MotionCommand::Stop;

namespace {

constexpr int kCorrectionBound = 4;

void SendTrackingCommand(CTrackingPanel& panel, MotionCommand command)
{
    panel.SendMotionCommand(command);
    g_lastTrackingCommand = command;
}

// The readout text lives as long as the process, so showing it every frame reuses its
// storage instead of allocating.
std::string& ReadoutText()
{
    static std::string text = [] {
        std::string reserved;
        reserved.reserve(64);
        return reserved;
    }();
    return text;
}

}  // namespace

MotionCommand CorrectionFor(int shiftW, int shiftH)
{
    if (shiftW == kMaxShift || shiftW == -kMaxShift || shiftH == kMaxShift || shiftH == -kMaxShift) {
        shiftW = 0;
        shiftH = 0;
    }
    if (shiftW >= kCorrectionBound)
        return MotionCommand::RaPlus;
    if (shiftW <= -kCorrectionBound)
        return MotionCommand::RaMinus;
    if (shiftH >= kCorrectionBound)
        return MotionCommand::DecPlus;
    if (shiftH <= -kCorrectionBound)
        return MotionCommand::DecMinus;
    return MotionCommand::Stop;
}

int TrackLimb()
{
    TrackingStore& store = g_trackingStore;
    ComputeGradientMap(store.limbPatch1, store.limPosition1, store.limbGradient1);
    ComputeGradientMap(store.limbPatch2, store.limPosition2, store.limbGradient2);
    const int shiftW = SearchShift('W');
    const int shiftH = SearchShift('H');

    CTrackingPanel* panel = g_pTrackingPanel;
    if (!panel)
        return 1;
    char text[64];
    std::snprintf(text, sizeof text, "RA방향%d DEC방향%d", shiftW, shiftH);
    std::string& readout = ReadoutText();
    readout.assign(text);
    panel->ShowTrackShift(readout);
    SendTrackingCommand(*panel, CorrectionFor(shiftW, shiftH));
    return 1;
}

void StopTrackingMotion()
{
    if (g_lastTrackingCommand == MotionCommand::Stop || !g_pTrackingPanel)
        return;
    SendTrackingCommand(*g_pTrackingPanel, MotionCommand::Stop);
}
