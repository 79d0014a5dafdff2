/*
 * Keeps one process-wide driver factory and routes CreateCaptureDriver through it, falling back to
 * the system camera driver while no factory is installed.
 */
#include "platform/capture/CaptureDrivers.h"

#include "platform/capture/CameraDriver.h"

#include <utility>

namespace {

CaptureDriverFactory& InstalledFactory()
{
    // A function-local static, built empty on first use.
    static CaptureDriverFactory factory;
    return factory;
}

}  // namespace

CaptureDriverFactory SetCaptureDriverFactory(CaptureDriverFactory factory)
{
    return std::exchange(InstalledFactory(), std::move(factory));
}

std::unique_ptr<CCaptureDriver> CreateCaptureDriver(int index)
{
    // An empty std::function tests false, so installing null sends every index back to
    // CreateCameraDriver.
    if (const CaptureDriverFactory& factory = InstalledFactory())
        return factory(index);
    return CreateCameraDriver(index);
}
