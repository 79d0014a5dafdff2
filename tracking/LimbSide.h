#pragma once
// Which side of a limb patch the Sun's disc lies on, and the gradient maps across the
// limb that the tracking search correlates.
#include "tracking/TrackingStore.h"

#include <cstdint>

// Side detection of the limb chosen last: limb 1 in phase 1 (then phase 2), limb 2 in
// phase 3 (then phase 4, the result box, the reference gradient maps and the pair
// check, which returns to phase 0 when the two sides cannot serve both axes).
// Always returns 1.
int DetectLimbSide();
int DetectLimbSide(TrackingStore& store);

// Fills `map` with the halved absolute central difference of `patch` across the limb:
// along the columns for side 'L' or 'R', along the rows for 'U' or 'D'. The border
// columns (or rows) are left as they are; any other letter writes nothing.
void ComputeGradientMap(const std::uint8_t* patch, char side, float* map);

inline bool IsColumnSide(char side) { return side == 'L' || side == 'R'; }
inline bool IsRowSide(char side) { return side == 'U' || side == 'D'; }
