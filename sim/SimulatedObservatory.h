#pragma once
// The simulated telescope in one piece: the control box on its pseudo-terminal, the
// mount it drives and the Sun the webcam sees. It runs either in real time (the box
// answers as soon as the program writes, the mount follows the wall clock, frames are
// drawn on request) or stepped on a virtual clock, frame by frame, for tests and the
// guiding report.
#include "sim/ControlBox.h"
#include "sim/Mount.h"
#include "sim/SunRenderer.h"

#include <QElapsedTimer>
#include <QObject>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

struct ObservatoryOptions {
    MountParameters mount;
    SunAppearance sun;
    std::uint32_t seed = 1;  // the picture noise
    bool noise = true;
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

    // Stepped: draws the frame for the current pointing and hands it to handler, lets
    // the box read what the program wrote meanwhile, then moves the mount on by dt
    // seconds of virtual time.
    void Step(double dt, const FrameHandler& handler);
    double Time() const { return m_time; }

    CControlBox& Box() { return m_box; }
    CMount& Mount() { return m_mount; }
    CSunRenderer& Renderer() { return m_renderer; }

private:
    void AdvanceToNow();
    void ReadBox();

    CControlBox m_box;
    CMount m_mount;
    CSunRenderer m_renderer;
    double m_time = 0.0;  // seconds since the start, virtual or real
    QElapsedTimer m_clock;
    QSocketNotifier* m_notifier = nullptr;
    std::unique_ptr<std::array<std::uint8_t, CSunRenderer::kFrameBytes>> m_frame;
};
