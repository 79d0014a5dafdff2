#pragma once
// The simulated mount: where the Sun's picture sits in the frame. The offset is the
// integral of the axis motions the box is driving at the guide rate, less the play the
// gears take up when an axis reverses, plus the slow drift of a badly polar-aligned mount,
// plus an optional seeing jitter. It advances only by explicit time steps, so a test's
// clock and a real clock drive it alike.
#include "sim/CameraOrientation.h"

#include <cstdint>
#include <random>

struct MountParameters {
    double guideRate = 10.0;  // pixels per second while an axis command is active
    // The drift as the picture shows it, whatever the camera's orientation.
    double driftX = 0.6;      // pixels per second along the columns
    double driftY = 0.3;      // pixels per second along the rows (counted from the bottom)
    CameraOrientation camera;  // how the axis motions show in the picture
    // A further turn of the camera, degrees counter-clockwise, off the quarter turns:
    // each axis's motion then moves the picture along both the columns and the rows.
    double turnDegrees = 0.0;
    double jitterSigma = 0.0; // seeing: standard deviation of the shake, pixels; 0 for none
    std::uint32_t jitterSeed = 1;
    // Gusts: now and then, and often on the frame after an axis stops, the picture is
    // thrown this many pixels in a random direction for a few frames. 0 for none.
    double gust = 0.0;
    // The play between each axis's motor and the tube, pixels of axis motion: after a
    // reversal the motor turns this far before the tube follows. 0 for none.
    double backlash = 0.0;
};

class CMount {
public:
    explicit CMount(const MountParameters& parameters = {});

    // Restarts the jitter sequence from the new seed and takes each axis's play up on its
    // + side; the offset is kept.
    void SetParameters(const MountParameters& parameters);
    const MountParameters& Parameters() const { return m_parameters; }

    // The box's axis directions (+1, 0, -1). With the camera unturned and unflipped RA+
    // moves the picture towards smaller columns and DEC+ towards smaller rows; otherwise
    // as the camera's orientation shows them.
    void SetAxes(int raDirection, int decDirection);
    int RaDirection() const { return m_ra.direction; }
    int DecDirection() const { return m_dec.direction; }

    // Moves the pointing on by dt seconds (ignored unless positive). The seeing shake is
    // left as it is.
    void Advance(double dt);
    // Draws a new seeing shake (none when the seeing is 0).
    void Shake();

    // The picture's offset from its home position, in pixels, shake included.
    double OffsetX() const { return m_x + m_jitterX; }
    double OffsetY() const { return m_y + m_jitterY; }
    // The offset without the shake: where the mount really points.
    double PointingX() const { return m_x; }
    double PointingY() const { return m_y; }
    void SetPointing(double x, double y);

private:
    struct Axis {
        int direction = 0;
        // Where the motor sits within the play: 0 against its - side, the backlash
        // against its + side.
        double play = 0.0;

        // The tube's motion, signed, for a motor motion of distance pixels in the axis's
        // direction: what the play does not take up.
        double Drive(double distance, double backlash);
    };

    MountParameters m_parameters;
    struct Motion {
        double columns = 0.0;
        double rows = 0.0;
    };
    void Gust();

    Motion m_raStep;  // the picture's motion per pixel of RA+, and of DEC+
    Motion m_decStep;
    Axis m_ra;
    Axis m_dec;
    double m_x = 0.0;
    double m_y = 0.0;
    double m_jitterX = 0.0;
    double m_jitterY = 0.0;
    std::mt19937 m_random;
    std::normal_distribution<double> m_normal;
    std::uniform_real_distribution<double> m_uniform;
    int m_gustFrames = 0;  // frames the gust still throws the picture
    Motion m_gustThrow;
    bool m_stopped = false;  // an axis stopped since the last frame
};
