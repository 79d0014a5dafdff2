#pragma once
// The model telescope of the guiding tests, numbers only: a mount whose two axes move the
// picture as the camera shows them, through gears with play, while the picture drifts; a
// control box that acts on each command after its delay, running both axes at once or
// one command at a time, or hearing nothing, or a mount that times its own guide pulses,
// at a speed of their own; and air that shakes each frame's picture
// with seeing and gusts. It runs on exact time: a command takes effect at its moment,
// between frames too, so every figure a test reads is the guiding logic's own.
#include "guiding/Calibration.h"
#include "guiding/GuidingSettings.h"
#include "settings/MotionCommand.h"

#include <deque>
#include <random>

struct TelescopeSetup {
    // The picture's motion while RA+ or DEC+ runs, pixels per second; RA- and DEC- move it
    // the other way. The default: the camera as the box's wiring expects, at 10 px/s.
    PictureMotion raPlus{-10.0, 0.0};
    PictureMotion decPlus{0.0, -10.0};
    PictureMotion drift{0.6, 0.3};
    // The play in each axis's gears, pixels of axis motion, and where each motor starts
    // within it: 0 against its - side, 1 against its + side, the middle by default.
    double backlash = 0.0;
    double playStart = 0.5;
    double latency = 0.0;  // seconds from a command sent to the box acting on it
    // ...and up to this many seconds more, differing from command to command (in order).
    double latencyJitter = 0.0;
    BoxKind box = BoxKind::BothAxes;
    bool boxAnswers = true;  // false: the box hears nothing, nothing moves
    // A timed pulse's speed as a share of the axis motion's, as a mount's guide rate
    // differs from the rate its motion commands run at.
    double pulseSpeed = 1.0;
    double seeing = 0.0;     // the shake's standard deviation, pixels
    // Gusts shake the picture by this many pixels for a few frames, at random moments and
    // often just after a correction ends.
    double gust = 0.0;
    unsigned seed = 7;
};

// A place in the picture, pixels from where the mount pointed at the start.
struct PicturePoint {
    double x = 0.0;  // along the columns
    double y = 0.0;  // along the rows, counted from the bottom
};

class CModelTelescope {
public:
    explicit CModelTelescope(const TelescopeSetup& setup = {});

    // The box hears a command now.
    void Send(MotionCommand command);
    // The mount hears a timed pulse now: it runs the axis at the pulse speed and ends it
    // itself after the seconds given.
    void SendPulse(MotionCommand command, double seconds);
    // The clock runs on to time; the mount moves as the box drives it.
    void AdvanceTo(double time);
    // The next frame's picture: where the mount points, shaken by this frame's air.
    PicturePoint Look();
    // The tube is knocked: the pointing jumps.
    void Knock(double dx, double dy);

    double Time() const { return m_time; }
    // Where the mount points: the picture without the air's shake.
    PicturePoint Pointing() const { return {m_x, m_y}; }
    // How far the axis motions alone have moved the picture, drift and knocks left out.
    PicturePoint Commanded() const { return m_commanded; }
    // Whether an axis runs now, and how many pulses a command ended before their time.
    bool Moving() const { return m_ra.direction != 0 || m_dec.direction != 0; }
    int PulsesCutShort() const { return m_pulsesCutShort; }

private:
    struct Axis {
        int direction = 0;
        double motor = 0.0;  // the motor's travel; the tube follows it through the play
        double tube = 0.0;
        double speed = 0.0;  // pixels per second of the picture
        PicturePoint unit;   // the picture's motion per pixel of + travel
        double share = 1.0;  // of the speed: a pulse's own
        double pulseEnd = 0.0;  // a pulse running ends itself then
        bool pulsing = false;
    };
    struct Pending {
        double time;
        MotionCommand command;
        double pulse = 0.0;  // seconds of a timed pulse; 0: runs until STOP
    };

    double HeardAt();  // when a command sent now is heard
    void Hear(const Pending& heard);
    void Apply(MotionCommand command, double pulse);
    // An axis the command ends or replaces: its pulse, if one runs, is cut short.
    void Interrupt(Axis& axis);
    void EndPulses();
    // Moves the tube by dt of its motor, through the play; the tube's travel.
    double Drive(Axis& axis, double dt) const;
    void Gust();

    TelescopeSetup m_setup;
    std::mt19937 m_random;
    std::normal_distribution<double> m_normal;
    std::uniform_real_distribution<double> m_uniform;
    std::deque<Pending> m_pending;
    Axis m_ra;
    Axis m_dec;
    double m_time = 0.0;
    double m_x = 0.0;
    double m_y = 0.0;
    PicturePoint m_commanded;
    int m_gustFrames = 0;
    PicturePoint m_gustShake;
    bool m_stopped = false;  // a STOP was sent since the last frame
    int m_pulsesCutShort = 0;
};
