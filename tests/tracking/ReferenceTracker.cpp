/*
 * Models the tracker step by step on its own store. It averages each 320x240 24-bit frame to grey,
 * stored column-major, cuts a 60x60 patch around each limb point, and then either detects the limb
 * sides or tracks. A click sets point 1 in phase 0, detection moves phase 1 to 2, a second click
 * sets point 2 in phase 2, detection moves phase 3 to 4, and phase 4 tracks. Tracking turns
 * gradient maps into hill-climbed shifts and then one command. Readouts, commands and boxes are
 * recorded in vectors, and lastCommand decides whether ending tracking must send STOP.
 */
#include "tests/tracking/ReferenceTracker.h"

#include <cstdio>

namespace {

// Works on long long so that a point coordinate minus 30 cannot overflow before it is clamped.
int ClampInt(long long v, int low, int high) { return static_cast<int>(v < low ? low : v > high ? high : v); }

bool ColumnSide(char s) { return s == 'L' || s == 'R'; }
bool RowSide(char s) { return s == 'U' || s == 'D'; }

// Only a side letter writes anything: column sides take the half-difference across columns 1 to
// 58, row sides across rows 1 to 58. The edge lines, and the whole map for any other letter, keep
// whatever they held.
void ComputeGradientMap(const std::uint8_t* p, char s, float* g)
{
    if (s == 'L' || s == 'R') {
        for (int r = 0; r <= 59; ++r)
            for (int c = 1; c <= 58; ++c) {
                // The integer difference divided by 2.0 keeps halves; for example |51-50|/2.0 =
                // 0.5.
                float v = static_cast<float>((p[(c + 1) * 60 + r] - p[(c - 1) * 60 + r]) / 2.0);
                if (v < 0.0f)
                    v = -v;
                g[c * 60 + r] = v;
            }
    } else if (s == 'U' || s == 'D') {
        for (int c = 0; c <= 59; ++c)
            for (int r = 1; r <= 58; ++r) {
                float v = static_cast<float>((p[c * 60 + r + 1] - p[c * 60 + r - 1]) / 2.0);
                if (v < 0.0f)
                    v = -v;
                g[c * 60 + r] = v;
            }
    }
}

void Cross(VIDEOHDR* frame, const BITMAPINFOHEADER& format, LimbPoint point, int b0, int b1, int b2)
{
    // Writes stop at the smaller of the used bytes and the buffer length.
    const long long bytes = frame->dwBytesUsed < frame->dwBufferLength ? frame->dwBytesUsed : frame->dwBufferLength;
    auto put = [&](long long x, long long y) {
        if (x < 0 || x >= format.biWidth || y < 0 || y >= format.biHeight)
            return;
        const long long at = (y * format.biWidth + x) * 3;
        if (at + 3 > bytes)
            return;
        frame->lpData[at] = static_cast<BYTE>(b0);
        frame->lpData[at + 1] = static_cast<BYTE>(b1);
        frame->lpData[at + 2] = static_cast<BYTE>(b2);
    };
    // Each arm spans offsets -15 to +14, which is 30 pixels. Pixels outside the image or past the
    // available bytes are skipped.
    for (long long y = static_cast<long long>(point.y) - 15; y <= static_cast<long long>(point.y) + 14; ++y)
        put(point.x, y);
    for (long long x = static_cast<long long>(point.x) - 15; x <= static_cast<long long>(point.x) + 14; ++x)
        put(x, point.y);
}

}  // namespace

CReferenceTracker::CReferenceTracker()
{
    store.limPosition1 = 'o';
    store.limPosition2 = 'o';
    store.limbPoint1 = {40, 40};
    store.limbPoint2 = {80, 40};
}

void CReferenceTracker::OnCaptureFrame(VIDEOHDR* frame)
{
    if (store.trackingEnabled == 0)
        return;
    // Only a full 320*240*3 = 230400-byte frame is processed; anything else is ignored.
    if (!frame || !frame->lpData || frame->dwBytesUsed != 230400 || frame->dwBufferLength < 230400)
        return;
    const BYTE* data = frame->lpData;
    for (int y = 0; y <= 239; ++y)
        for (int x = 0; x <= 319; ++x) {
            const int at = (320 * y + x) * 3;
            // Integer average of the three bytes, for example (10+11+12)/3 = 11.
            store.greyFrame[x * 240 + y] = static_cast<std::uint8_t>((data[at] + data[at + 1] + data[at + 2]) / 3);
        }
    const LimbPoint points[2] = {store.limbPoint1, store.limbPoint2};
    std::uint8_t* patches[2] = {store.limbPatch1, store.limbPatch2};
    for (int limb = 0; limb < 2; ++limb)
        for (int c = 0; c <= 59; ++c)
            for (int r = 0; r <= 59; ++r) {
                // Patch column c reads x = point.x-30+c, clamped. A point at x=10 therefore
                // repeats image column 0 in patch columns 0 to 20.
                const int x = ClampInt(static_cast<long long>(points[limb].x) - 30 + c, 0, 319);
                const int y = ClampInt(static_cast<long long>(points[limb].y) - 30 + r, 0, 239);
                patches[limb][c * 60 + r] = store.greyFrame[x * 240 + y];
            }
    // Detection in phase 3 can reach phase 4, so TrackLimb already runs on that same frame.
    if (store.trackingPhase == 1 || store.trackingPhase == 3)
        DetectLimbSide();
    if (store.trackingPhase == 4)
        TrackLimb();
    // The crosses are drawn after the patches are cut, so this frame's marks never enter the
    // tracking data.
    Cross(frame, store.captureFormat.bmiHeader, store.limbPoint1, 255, 0, 0);
    Cross(frame, store.captureFormat.bmiHeader, store.limbPoint2, 0, 0, 255);
}

void CReferenceTracker::SelectLimbPoint(int cx, int cy)
{
    if (cx < 0 || cx >= 320 || cy < 0 || cy >= 240)
        return;
    // Stored y is 240-cy. The two checks cannot both fire, because phase 1 is not 2, and clicks in
    // any other phase are ignored.
    if (store.trackingPhase == 0) {
        store.limbPoint1 = {cx, 240 - cy};
        store.trackingPhase = 1;
    }
    if (store.trackingPhase == 2) {
        store.limbPoint2 = {cx, 240 - cy};
        store.trackingPhase = 3;
    }
}

// Switching off sends STOP only while tracking in phase 4, after a non-STOP command, with a panel.
// Send then makes STOP the last command, so a second switch-off sends nothing.
void CReferenceTracker::OnTrackToggle()
{
    if (store.trackingEnabled == 0) {
        store.trackingEnabled = 1;
        return;
    }
    store.trackingEnabled = 0;
    if (store.trackingPhase == 4 && lastCommand != MotionCommand::Stop && hasPanel)
        Send(MotionCommand::Stop);
}

// Puts the points back at their start-up places and returns to point selection, sending STOP under
// the same conditions as switching off.
void CReferenceTracker::OnTrackPointReset()
{
    const bool tracking = store.trackingPhase == 4;
    store.trackingPhase = 0;
    store.limbPoint1 = {40, 40};
    store.limbPoint2 = {80, 40};
    if (tracking && lastCommand != MotionCommand::Stop && hasPanel)
        Send(MotionCommand::Stop);
}

void CReferenceTracker::SideTest(const std::uint8_t* p, char& s, std::uint8_t* q)
{
    // Each sum adds two edge lines of 60 pixels divided by 60, which is twice their mean. The 100
    // margin therefore needs a mean difference of 50; for SidePatch('L'), 400 against 100 gives
    // 'L'.
    float firstColumns = 0, lastColumns = 0, firstRows = 0, lastRows = 0;
    for (int k = 0; k <= 59; ++k) {
        firstColumns += (p[0 * 60 + k] + p[1 * 60 + k]) / 60.0;
        lastColumns += (p[59 * 60 + k] + p[58 * 60 + k]) / 60.0;
        firstRows += (p[k * 60 + 0] + p[k * 60 + 1]) / 60.0;
        lastRows += (p[k * 60 + 59] + p[k * 60 + 58]) / 60.0;
    }
    // The patch is kept as the reference before the side is decided.
    for (int i = 0; i < 3600; ++i)
        q[i] = p[i];
    if (100 + lastColumns < firstColumns)
        s = 'L';
    else if (100 + firstColumns < lastColumns)
        s = 'R';
    // A row result overrides a column result and raises a box when both were found. With neither,
    // s keeps its earlier letter.
    if (100 + lastRows < firstRows) {
        if (s == 'L' || s == 'R')
            boxes.push_back("림 클릭이 잘못되었습니다.");
        s = 'U';
    } else if (100 + firstRows < lastRows) {
        if (s == 'L' || s == 'R')
            boxes.push_back("림 클릭이 잘못되었습니다.");
        s = 'D';
    }
}

void CReferenceTracker::DetectLimbSide()
{
    if (store.trackingPhase == 1) {
        SideTest(store.limbPatch1, store.limPosition1, store.refPatch1);
        store.trackingPhase = 2;
    }
    if (store.trackingPhase == 3) {
        SideTest(store.limbPatch2, store.limPosition2, store.refPatch2);
        store.trackingPhase = 4;
        char text[100];
        const int n = std::snprintf(text, sizeof text, "LimPosition1은 %c, 2는 %c", store.limPosition1, store.limPosition2);
        // Uses the length snprintf reports, so the text ends where the formatted letters end.
        const std::string letters(text, static_cast<std::size_t>(n));
        boxes.push_back(letters + "두 림의 결과.");
        ComputeGradientMap(store.refPatch1, store.limPosition1, store.refGradient1);
        ComputeGradientMap(store.refPatch2, store.limPosition2, store.refGradient2);
        const char a = store.limPosition1;
        const char b = store.limPosition2;
        // Tracking needs one limb on a column side and the other on a row side. Anything else,
        // including two column sides, boxes and returns to phase 0.
        const bool usable = (ColumnSide(a) && RowSide(b)) || (RowSide(a) && ColumnSide(b));
        if (!usable) {
            boxes.push_back(letters + "두 림의 결과값이 같습니다.");
            store.trackingPhase = 0;
        }
    }
}

float CReferenceTracker::MatchScore(char axis, int a) const
{
    const float* ref = nullptr;
    const float* cur = nullptr;
    // The test serves a 'W' shift only from a column side and an 'H' shift only from a row side.
    // Limb 1 is preferred when both limbs qualify.
    bool (*serves)(char) = axis == 'W' ? ColumnSide : RowSide;
    if (axis != 'W' && axis != 'H')
        return 0.0f;
    if (serves(store.limPosition1)) {
        ref = store.refGradient1;
        cur = store.limbGradient1;
    } else if (serves(store.limPosition2)) {
        ref = store.refGradient2;
        cur = store.limbGradient2;
    } else {
        return 0.0f;
    }
    float sum = 0;
    for (int c = 14; c <= 44; ++c)
        for (int r = 14; r <= 44; ++r) {
            // For 'H' the shift moves the flat index, so going past row 0 or row 59 reads the
            // neighbouring column. Indexes outside the 3600-element map are skipped.
            const long long k = axis == 'W' ? (static_cast<long long>(c) + a) * 60 + r : static_cast<long long>(c) * 60 + r + a;
            if (k < 0 || k >= 3600)
                continue;  // no partner in the map: contributes nothing
            // The 31x31 window products are each divided by 900 and summed in float, column outer
            // and row inner.
            sum += ref[c * 60 + r] * cur[k] / 900;
        }
    return sum;
}

int CReferenceTracker::SearchShift(char axis) const
{
    int s = 0;
    int steps = 0;
    // The climb starts at 0 and moves only to a strictly higher score, trying +1 before -1. It
    // takes at most 15 steps, so the result lies in -15 to 15.
    while (steps < 15) {
        const float c0 = MatchScore(axis, s);
        const float cp = MatchScore(axis, s + 1);
        const float cm = MatchScore(axis, s - 1);
        if (c0 < cp)
            s = s + 1;
        else if (c0 < cm)
            s = s - 1;
        else
            break;
        steps = steps + 1;
    }
    return s;
}

void CReferenceTracker::TrackLimb()
{
    // The maps are rebuilt even without a panel. Only the readout and the command depend on one.
    ComputeGradientMap(store.limbPatch1, store.limPosition1, store.limbGradient1);
    ComputeGradientMap(store.limbPatch2, store.limPosition2, store.limbGradient2);
    int shiftW = SearchShift('W');
    int shiftH = SearchShift('H');
    if (!hasPanel)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "RA방향%d DEC방향%d", shiftW, shiftH);
    readouts.push_back(text);
    // A shift of ±15 on either axis means the climb hit its limit. Both shifts become 0, so the
    // raw value is shown but STOP is sent.
    if (shiftH == -15 || shiftH == 15 || shiftW == -15 || shiftW == 15) {
        shiftW = 0;
        shiftH = 0;
    }
    MotionCommand command = MotionCommand::Stop;
    // RA is served before DEC, and a move needs |shift| >= 4. For example, (3, -5) gives DEC-.
    if (shiftW >= 4)
        command = MotionCommand::RaPlus;
    else if (shiftW <= -4)
        command = MotionCommand::RaMinus;
    else if (shiftH >= 4)
        command = MotionCommand::DecPlus;
    else if (shiftH <= -4)
        command = MotionCommand::DecMinus;
    Send(command);
}

void CReferenceTracker::Send(MotionCommand command)
{
    commands.push_back(command);
    lastCommand = command;
}
