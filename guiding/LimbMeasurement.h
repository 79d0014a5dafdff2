#pragma once
// The precise reading of how far each limb has moved: the zero-mean normalised match of
// the current gradient map against the reference over the shifts around the last one,
// refined to a fraction of a pixel by a parabola through the peak and its neighbours. The
// match at the peak is the limb's confidence: near 1 where the limb is as it was taken,
// near 0 where the patch holds no limb. Reads the tracker's store; changes nothing in it.
#include "tracking/TrackingStore.h"

// The farthest shift read; a peak there means the limb has left the search.
constexpr int kPreciseSearchLimit = 14;
// Shifts scored around the expected one, each way, before widening to the whole search.
constexpr int kPreciseSearchReach = 3;

// Below this match the limb is taken as lost.
constexpr float kLimbLostConfidence = 0.3f;

struct LimbReading {
    bool found = false;     // a peak inside the search
    double shift = 0.0;     // pixels along the axis, a fraction included
    float confidence = 0.0f;  // the match at the peak, -1 to 1
};

// The reference window's zero-mean copy for one axis, made once per reference.
class CLimbReference {
public:
    // 'W' for the limb that serves the columns, 'H' for the rows; false (and nothing
    // read later) when no limb serves that axis.
    bool Take(const TrackingStore& store, char axis);

    // Reads the current gradient map of the same limb, searching first the shifts within
    // the reach of expected, then the whole search if the peak lies at that range's edge.
    LimbReading Read(const TrackingStore& store, int expected) const;
    // The confidence alone at one whole shift (what the default mode's readout shows).
    float ConfidenceAt(const TrackingStore& store, int shift) const;

private:
    static constexpr int kWindow = 31;
    static constexpr int kLane = 32;  // a window line read as 32 values, the last weighted 0

    const float* Current(const TrackingStore& store) const;
    float Match(const float* current, int shift) const;

    char m_axis = 0;
    bool m_first = true;  // the first limb of the store serves this axis
    bool m_ready = false;
    float m_norm = 0.0f;  // the zero-mean reference's length
    alignas(16) float m_window[kWindow * kLane] = {};
};
