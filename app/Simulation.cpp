#include "app/Simulation.h"

#include "platform/capture/CaptureDriver.h"
#include "platform/capture/SimulatedCaptureDriver.h"

#include <cstdio>
#include <string>

std::unique_ptr<CSimulation> CSimulation::Start()
{
    std::unique_ptr<CSimulation> simulation(new CSimulation());
    std::string error;
    if (!simulation->m_observatory.Open(&error)) {
        std::fprintf(stderr, "veskora: the simulated control box cannot start: %s\n",
                     error.c_str());
        return nullptr;
    }
    simulation->m_observatory.PointPortsAtBox();
    simulation->m_observatory.StartRealTime();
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
    SetCaptureDriverFactory(nullptr);
}
