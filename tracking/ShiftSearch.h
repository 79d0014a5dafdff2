#pragma once
// How far a limb has moved: the score of the current gradient map against the reference
// at a shift, and the hill climb over the shifts.

#include "tracking/TrackingStore.h"

// The farthest shift the climb reaches; a limb found there counts as lost.
constexpr int kMaxShift = 15;

// Axis 'W' shifts along the columns (served by the limb with side 'L' or 'R'), axis 'H'
// along the rows (side 'U' or 'D'). The score sums ref * cur / 900 over window columns
// and rows 14 to 44, in order, in 32-bit floats; a current-map element outside the map
// contributes 0. An axis that no side letter serves, or another character, scores 0.
float MatchScore(char axis, int shift);
float MatchScore(const TrackingStore& store, char axis, int shift);

// The hill climb from shift 0: at most 15 steps of one, each to the better neighbour while
// it scores strictly higher (the upper one first). Returns -15 to 15.
int SearchShift(char axis);
int SearchShift(const TrackingStore& store, char axis);
