#include "platform/indicamera/IndiCameraPlan.h"

#include <cmath>
#include <cstdio>

IndiCameraReadiness AssessCamera(const IndiDeviceView& device, bool waitedOut)
{
    const auto connection = device.find(kConnection);
    if (connection != device.end()) {
        const IndiElement* connect = connection->second.Find("CONNECT");
        if (connect && !connect->on)
            return IndiCameraReadiness::NeedsConnecting;
    }
    if (device.count(kCcdExposure))
        return IndiCameraReadiness::Ready;
    if (waitedOut)
        return connection == device.end() ? IndiCameraReadiness::Waiting : IndiCameraReadiness::NoExposure;
    return IndiCameraReadiness::Waiting;
}

std::optional<IndiNumberLimits> NumberOf(const IndiDeviceView& device, const std::string& property,
                                         const std::string& element)
{
    const auto found = device.find(property);
    if (found == device.end())
        return std::nullopt;
    const IndiElement* number = found->second.Find(element);
    if (!number)
        return std::nullopt;
    return IndiNumberLimits{number->number, number->minimum, number->maximum};
}

std::string CheckCameraValue(const IndiDeviceView& device, const std::string& property, const std::string& element,
                             double value, const std::string& what)
{
    const std::optional<IndiNumberLimits> limits = NumberOf(device, property, element);
    char line[160];
    if (!limits) {
        std::snprintf(line, sizeof line, "카메라가 %s 설정을 제공하지 않습니다", what.c_str());
        return line;
    }
    const bool bounded = limits->maximum > limits->minimum;
    if (!std::isfinite(value) || (bounded && (value < limits->minimum || value > limits->maximum))) {
        std::snprintf(line, sizeof line, "%s %g은(는) 범위 밖입니다 (%g - %g). 이전 값 %g을(를) 유지합니다", what.c_str(),
                      value, limits->minimum, limits->maximum, limits->value);
        return line;
    }
    return {};
}
