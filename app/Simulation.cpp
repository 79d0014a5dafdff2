/*
 * Starts the simulated observatory behind the program and ties it to the capture layer. Start
 * opens the box first and goes on only if that succeeds: it points the ports at the box, starts
 * real time and, if asked, records the box's bytes to a file. With the camera it also installs a
 * capture driver factory that serves index 0 from the real-time frame source. The destructor
 * removes that factory again.
 */
#include "app/Simulation.h"

#include "platform/capture/CaptureDrivers.h"
#include "platform/capture/SimulatedCaptureDriver.h"

#include <QByteArray>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

// With VESKORA_SIM_RECORD naming a file, the bytes the box receives are appended to it as
// they arrive, so that a test driving the program from outside sees what went over the
// line.
void RecordReceivedBytes(CSimulatedObservatory& observatory)
{
    const QString path = qEnvironmentVariable("VESKORA_SIM_RECORD");
    if (path.isEmpty())
        return;
    // The file's parent is the observatory, and the timer's parent is the file, so both are
    // deleted with the observatory.
    auto* file = new QFile(path, &observatory);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        std::fprintf(stderr, "veskora: cannot record the box's bytes in %s\n", qPrintable(path));
        return;
    }
    auto* timer = new QTimer(file);
    QObject::connect(timer, &QTimer::timeout, file,
                     [&observatory, file, written = std::size_t{0}]() mutable {
                         const auto& received = observatory.Box().Received();
                         QByteArray bytes;
                         for (; written < received.size(); ++written)
                             bytes.append(static_cast<char>(received[written].value));
                         file->write(bytes);
                     });
    // The received list is polled every 50 ms, so the file trails the line by at most about that
    // much.
    timer->start(50);
}

}  // namespace

std::unique_ptr<CSimulation> CSimulation::Start(const ObservatoryOptions& options, bool withCamera)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<CSimulation> simulation(new CSimulation(options));
    std::string error;
    if (!simulation->m_observatory.Open(&error)) {
        std::fprintf(stderr, "veskora: the simulated control box cannot start: %s\n",
                     error.c_str());
        return nullptr;
    }
    simulation->m_observatory.PointPortsAtBox();
    simulation->m_observatory.StartRealTime();
    RecordReceivedBytes(simulation->m_observatory);
    if (!withCamera)
        return simulation;
    // The lambda keeps its own copy of the frame source. Any index other than 0 gets nullptr, so
    // driver 0 is the only camera.
    SetCaptureDriverFactory(
        [source = simulation->m_observatory.RealTimeFrameSource()](
            int index) -> std::unique_ptr<CCaptureDriver> {
            if (index != 0)
                return nullptr;
            return std::make_unique<CSimulatedCaptureDriver>(source);
        });
    return simulation;
}

CSimulation::~CSimulation()
{
    // Clears the factory Start installed, also when none was installed, so no driver is made from
    // this simulation once it is gone.
    SetCaptureDriverFactory(nullptr);
}
