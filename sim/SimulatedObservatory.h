#pragma once
// The simulated telescope in one piece: the control box on its pseudo-terminal, the
// mount it drives and the Sun the webcam sees. It runs either in real time (the box
// answers as soon as the program writes, the mount follows the wall clock, frames are
// drawn on request) or stepped on a virtual clock, frame by frame, for tests and the
// guiding report. The box answers at once but, like a real one, may act on a command a
// fixed time after it read it; the mount's axes change exactly then, between frames too.
#include "sim/ControlBox.h"
#include "sim/Mount.h"
#include "sim/SunRenderer.h"

#include <QElapsedTimer>
#include <QObject>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

struct ObservatoryOptions {
    MountParameters mount;
    SunAppearance sun;
    std::uint32_t seed = 1;  // the picture noise
    bool noise = true;
    // Seconds from the box reading a command to the mount acting on it; 0 for at once.
    double commandLatency = 0.0;
    // A box that runs one command at a time: a command on one axis ends the other's.
    bool boxOneAtATime = false;
};

class CSimulatedObservatory : public QObject {
    Q_OBJECT
public:
    // Fills a frame buffer of the given size with the current picture.
    using FrameSource = std::function<void(std::uint8_t* data, std::size_t size)>;
    // Receives each stepped frame; may change it in place.
    using FrameHandler = std::function<void(std::uint8_t* data, std::size_t size)>;

    explicit CSimulatedObservatory(const ObservatoryOptions& options = {}, QObject* parent = nullptr);
    ~CSimulatedObservatory() override;

    // Creates the box's pseudo-terminal. False, with the reason in error, on failure.
    bool Open(std::string* error = nullptr);
    const std::string& SlavePath() const { return m_box.SlavePath(); }
    // Points every serial port name, COM1 to COM9, at the box.
    void PointPortsAtBox() const;

    // Real time: the box reads whatever the program writes as it arrives, and the mount
    // follows the wall clock from this moment on.
    void StartRealTime();
    // The capture driver's frame source in real time: brings the mount up to now and
    // draws the Sun where it then is. A buffer that is not one frame is left untouched.
    FrameSource RealTimeFrameSource();

    // Stepped: draws the frame for the current pointing (with a new seeing shake once
    // time has moved since the last frame) and hands it to handler, then advances by dt.
    void Step(double dt, const FrameHandler& handler);
    // Stepped: lets the box read what the program wrote by now, then moves the clock and
    // the mount on by dt seconds (to time) of virtual time without drawing a frame. The
    // commands fall due at their own times inside the interval: the mount moves up to
    // each, then changes direction.
    void Advance(double dt);
    void AdvanceTo(double time);
    // The box reads what the program wrote by now; a command due at once moves the mount
    // from now on.
    void ReadBox();
    double Time() const { return m_time; }

    CControlBox& Box() { return m_box; }
    CMount& Mount() { return m_mount; }
    CSunRenderer& Renderer() { return m_renderer; }

private:
    struct PendingCommand {
        double due;  // when the mount acts on it, seconds
        std::uint8_t value;
    };

    void AdvanceToNow();
    // Moves the mount up to time, acting on each command as it falls due on the way.
    void MoveTo(double time);
    void ActOnDueCommands();
    void ShakeForNewFrame();

    CControlBox m_box;
    CMount m_mount;
    CSunRenderer m_renderer;
    double m_latency = 0.0;
    // The box's commands as the mount acts on them: the bytes heard, each at its due time.
    CBoxProtocol m_acting;
    std::deque<PendingCommand> m_pending;
    std::size_t m_heard = 0;  // the box's received bytes already put in m_pending
    double m_time = 0.0;  // seconds since the start, virtual or real
    double m_shakenAt = 0.0;  // the time of the last frame's seeing shake
    QElapsedTimer m_clock;
    QSocketNotifier* m_notifier = nullptr;
    std::unique_ptr<std::array<std::uint8_t, CSunRenderer::kFrameBytes>> m_frame;
};
