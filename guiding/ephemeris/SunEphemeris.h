#pragma once
// The Sun as seen from the Earth, from ERFA (the IAU's standard astronomy routines): its
// apparent diameter at a moment, which makes the disc in the picture its own scale.
// Kept apart from the guiding logic, which takes the diameter as a number, so the
// Qt-free libraries build without ERFA.

// The Sun's apparent diameter, arc-seconds, at a moment given as seconds since
// 1970-01-01 00:00 UTC.
double SunApparentDiameter(double unixSeconds);
