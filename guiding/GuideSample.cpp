#include "guiding/GuideSample.h"

#include "tracking/ShiftSearch.h"

// A shift of ±kMaxShift on either axis marks the frame's limb lost.
bool IsLostLimb(int shiftW, int shiftH)
{
    return shiftW == kMaxShift || shiftW == -kMaxShift || shiftH == kMaxShift ||
           shiftH == -kMaxShift;
}
