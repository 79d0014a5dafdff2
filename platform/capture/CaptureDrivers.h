#pragma once
// Which driver a capture window connects to: the system's cameras, unless the program
// (the simulated telescope, a replay) or a test installs a factory of its own.
#include "platform/capture/CaptureDriver.h"

#include <functional>
#include <memory>

// Finds the driver for an index; null when there is none.
using CaptureDriverFactory = std::function<std::unique_ptr<CCaptureDriver>(int index)>;

// Installs the factory capture windows connect through and answers the one it replaces;
// null puts back the cameras of the system.
CaptureDriverFactory SetCaptureDriverFactory(CaptureDriverFactory factory);
std::unique_ptr<CCaptureDriver> CreateCaptureDriver(int index);
