#include "sim/SimulatedObservatory.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cstdlib>

CSimulatedObservatory::CSimulatedObservatory(const ObservatoryOptions& options, QObject* parent)
    : QObject(parent),
      m_mount(options.mount),
      m_renderer(options.seed, options.sun),
      m_frame(std::make_unique<std::array<std::uint8_t, CSunRenderer::kFrameBytes>>())
{
    m_renderer.SetNoise(options.noise);
    m_box.SetClock([this] { return m_time; });
}

CSimulatedObservatory::~CSimulatedObservatory() = default;

bool CSimulatedObservatory::Open(std::string* error)
{
    return m_box.Open(error);
}

void CSimulatedObservatory::PointPortsAtBox() const
{
    for (char n = '1'; n <= '9'; ++n) {
        const std::string name = std::string("VESKORA_COM") + n;
        ::setenv(name.c_str(), SlavePath().c_str(), 1);
    }
}

void CSimulatedObservatory::StartRealTime()
{
    m_clock.start();
    m_time = 0.0;
    if (m_notifier || !m_box.IsOpen())
        return;
    m_notifier = new QSocketNotifier(m_box.MasterFd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        AdvanceToNow();
        ReadBox();
    });
}

CSimulatedObservatory::FrameSource CSimulatedObservatory::RealTimeFrameSource()
{
    return [this](std::uint8_t* data, std::size_t size) {
        if (!data || size != CSunRenderer::kFrameBytes)
            return;
        AdvanceToNow();
        m_renderer.Render(m_mount.OffsetX(), m_mount.OffsetY(), {data, size});
    };
}

void CSimulatedObservatory::Step(double dt, const FrameHandler& handler)
{
    m_renderer.Render(m_mount.OffsetX(), m_mount.OffsetY(), *m_frame);
    if (handler)
        handler(m_frame->data(), m_frame->size());
    ReadBox();
    m_mount.Advance(dt);
    if (dt > 0.0)
        m_time += dt;
}

void CSimulatedObservatory::AdvanceToNow()
{
    if (!m_clock.isValid())
        return;
    const double now = static_cast<double>(m_clock.nsecsElapsed()) * 1e-9;
    m_mount.Advance(now - m_time);
    m_time = std::max(m_time, now);
}

void CSimulatedObservatory::ReadBox()
{
    // The motion changes at the moment the command is read: the mount has been brought
    // up to that moment before.
    m_box.Poll();
    m_mount.SetAxes(m_box.RaDirection(), m_box.DecDirection());
}
