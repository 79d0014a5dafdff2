#pragma once
// How wide the solar disc is in the picture, to a small part of a pixel: the limb is
// found where the brightness falls half way from the disc's edge to the sky, across
// every row and column that crosses it, and a circle is fitted to those points. Points
// where the picture's border cuts the disc are left out, so a disc cut by the border
// still gives its diameter while the limb left in view spans more than half the circle;
// with less, the answer is TouchesEdge. With the Sun's apparent diameter this is the
// picture's scale.
#include "guiding/DiscMeasurement.h"

#include <cstddef>
#include <cstdint>

struct DiscDiameter {
    bool valid = false;
    DiscProblem problem = DiscProblem::BadPicture;
    double diameter = 0.0;  // pixels
    double x = 0.0;         // the fitted circle's centre; rows from the bottom line
    double y = 0.0;
    int limbPoints = 0;  // points the circle was fitted to
};

// A 24-bit frame: blue, green, red, rows bottom-up, each row padded to 4 bytes. size is
// the bytes available at data.
DiscDiameter MeasureDiscDiameterBgr(const std::uint8_t* data, std::size_t size, int width, int height);
