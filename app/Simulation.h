#pragma once
// The simulated observatory behind the real program (--simulate): every COM port opens
// the simulated control box, and capture driver 0 is the simulated Sun in real time
// (unless a replayed file takes its place: the box then has no mount in view).
#include "sim/SimulatedObservatory.h"

#include <memory>

class CSimulation {
public:
    // Null, with the reason on standard error, when the box's pseudo-terminal cannot be
    // made.
    static std::unique_ptr<CSimulation> Start(const ObservatoryOptions& options = {}, bool withCamera = true);
    ~CSimulation();

    CSimulatedObservatory& Observatory() { return m_observatory; }

private:
    explicit CSimulation(const ObservatoryOptions& options) : m_observatory(options) {}

    CSimulatedObservatory m_observatory;
};
