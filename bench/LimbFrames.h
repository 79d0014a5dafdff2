#pragma once
// Frames for the benchmarks, made here so the figures depend on nothing but the tracker.
#include <cstdint>
#include <vector>

using FrameBytes = std::vector<std::uint8_t>;

// A limb-darkened Sun centred at (cx, cy) (rows from the bottom) on a dark sky.
FrameBytes SunFrame(double cx, double cy, double radius);

// Where the limbs of the frames below are clicked, as view positions.
constexpr int kWorstLimb1ViewX = 80, kWorstLimb1ViewY = 120;
constexpr int kWorstLimb2ViewX = 220, kWorstLimb2ViewY = 120;

// Two limbs, one across the columns and one across the rows, whose references (`steep`
// false) and current patches (`steep` true) make both searches climb all 15 steps.
FrameBytes WorstCaseFrame(bool steep);
