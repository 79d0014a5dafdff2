/*
 * Runs box, mount and renderer on one clock, m_time. Bytes the box has read go into m_pending,
 * stamped with their arrival time plus the latency. MoveTo advances the mount in pieces, stopping
 * at each due time so m_acting turns the axes exactly then. Stepped runs drive the clock through
 * Step and Advance; real time uses the elapsed timer, a notifier that reads the box as the program
 * writes, and a frame source drawn on request.
 */
#include "sim/SimulatedObservatory.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cstdlib>

CSimulatedObservatory::CSimulatedObservatory(const ObservatoryOptions& options, QObject* parent)
    : QObject(parent),
      m_mount(options.mount),
      m_renderer(options.seed, options.sun),
      m_latency(std::max(options.commandLatency, 0.0)),
      m_frame(std::make_unique<std::array<std::uint8_t, CSunRenderer::kFrameBytes>>())
{
    m_renderer.SetNoise(options.noise);
    m_box.SetClock([this] { return m_time; });
    m_box.SetOneAtATime(options.boxOneAtATime);
    // A second protocol in the same mode: it applies the bytes at their due times, while the box's
    // own one reacts on arrival and only makes replies.
    m_acting.SetOneAtATime(options.boxOneAtATime);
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
    m_shakenAt = 0.0;
    if (m_notifier || !m_box.IsOpen())
        return;
    m_notifier = new QSocketNotifier(m_box.MasterFd(), QSocketNotifier::Read, this);
    // Brings m_time up to now before polling, since the box stamps bytes with m_time.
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
        ShakeForNewFrame();
        m_renderer.Render(m_mount.OffsetX(), m_mount.OffsetY(), {data, size});
    };
}

void CSimulatedObservatory::Step(double dt, const FrameHandler& handler)
{
    // The frame shows the pointing before dt passes, so any commands the handler writes are read
    // at this frame's time by Advance.
    ShakeForNewFrame();
    m_renderer.Render(m_mount.OffsetX(), m_mount.OffsetY(), *m_frame);
    if (handler)
        handler(m_frame->data(), m_frame->size());
    Advance(dt);
}

void CSimulatedObservatory::Advance(double dt)
{
    ReadBox();
    if (dt > 0.0)
        MoveTo(m_time + dt);
}

void CSimulatedObservatory::AdvanceTo(double time)
{
    ReadBox();
    MoveTo(time);
}

void CSimulatedObservatory::AdvanceToNow()
{
    if (!m_clock.isValid())
        return;
    MoveTo(static_cast<double>(m_clock.nsecsElapsed()) * 1e-9);
}

void CSimulatedObservatory::MoveTo(double time)
{
    // Example: latency 0.2, byte read at 1.0, then Advance(0.5): the mount moves 0.2 s on the old
    // axes, acts, then moves 0.3 s on the new ones. A command due exactly at time waits for the
    // next read or move.
    while (!m_pending.empty() && m_pending.front().due < time) {
        m_mount.Advance(m_pending.front().due - m_time);
        m_time = std::max(m_time, m_pending.front().due);
        ActOnDueCommands();
    }
    m_mount.Advance(time - m_time);
    m_time = std::max(m_time, time);
}

void CSimulatedObservatory::ReadBox()
{
    // Each command is stamped with the moment it is read: the mount has been brought up
    // to that moment before.
    m_box.Poll();
    const auto& received = m_box.Received();
    for (; m_heard < received.size(); ++m_heard)
        m_pending.push_back({received[m_heard].time + m_latency, received[m_heard].value});
    ActOnDueCommands();
}

void CSimulatedObservatory::ActOnDueCommands()
{
    bool acted = false;
    while (!m_pending.empty() && m_pending.front().due <= m_time) {
        m_acting.Receive(m_pending.front().value);
        m_pending.pop_front();
        acted = true;
    }
    if (acted)
        m_mount.SetAxes(m_acting.RaDirection(), m_acting.DecDirection());
}

void CSimulatedObservatory::ShakeForNewFrame()
{
    // One shake per frame, however the time between frames was stepped.
    if (m_time > m_shakenAt) {
        m_mount.Shake();
        m_shakenAt = m_time;
    }
}
