#pragma once
// Where the solar disc sits in a picture: the brightness-weighted centre of the pixels
// clearly brighter than the sky. A limb-darkened disc is symmetric about its centre, so
// the weighted centre lands on it to a small part of a pixel. Works in place on the
// caller's pixels with a fixed-size histogram: no allocation.
#include <cstddef>
#include <cstdint>

enum class DiscProblem {
    None,
    BadPicture,   // no pixels, a size out of range, or a buffer too short for the size
    NoDisc,       // nothing clearly brighter than the sky, or too small to measure
    TouchesEdge,  // the disc runs out of the picture: its centre would be pulled inwards
};

struct DiscMeasurement {
    bool valid = false;
    DiscProblem problem = DiscProblem::BadPicture;
    double x = 0.0;  // the centre's column
    double y = 0.0;  // the centre's row, counted from the bottom line
    int area = 0;    // pixels counted as disc
};

// The largest picture measured, each way.
constexpr int kMaxDiscPictureSide = 4096;

// Grey levels, one byte a pixel, rows packed and the bottom line first.
DiscMeasurement MeasureDisc(const std::uint8_t* grey, int width, int height);

// A 24-bit frame: blue, green, red, rows bottom-up, each row padded to 4 bytes. size is
// the bytes available at data.
DiscMeasurement MeasureDiscBgr(const std::uint8_t* data, std::size_t size, int width, int height);

// Where the disc's centre is when part of it may lie outside the picture: the mean
// middle of every chord across it, along the columns for the row and along the rows for
// the column, each end found to a fraction of a pixel. Only chords with both ends inside
// the picture count, so a disc cut by the edge is not pulled inwards. The picture is the
// tracker's grey frame: one byte a pixel, column after column, rows from the bottom line.
// Reads the whole picture: for finding the disc again, not for every frame.
DiscMeasurement FitDiscByChords(const std::uint8_t* columns, int width, int height);
