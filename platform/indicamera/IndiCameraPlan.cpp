#include "platform/indicamera/IndiCameraPlan.h"

#include <algorithm>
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

bool OffersStream(const IndiDeviceView& device)
{
    const auto stream = device.find(kCcdVideoStream);
    return stream != device.end() && stream->second.Find("STREAM_ON");
}

RawFrameShape StreamShape(const IndiDeviceView& device)
{
    const bool ownRegion = NumberOf(device, kCcdStreamFrame, "WIDTH").has_value();
    const char* region = ownRegion ? kCcdStreamFrame : kCcdFrame;
    const double width = NumberOf(device, region, "WIDTH").value_or(IndiNumberLimits{}).value;
    const double height = NumberOf(device, region, "HEIGHT").value_or(IndiNumberLimits{}).value;
    const IndiNumberLimits unbinned{1, 1, 1};
    const double binX = std::max(1.0, NumberOf(device, kCcdBinning, kCcdBinningX).value_or(unbinned).value);
    const double binY = std::max(1.0, NumberOf(device, kCcdBinning, kCcdBinningY).value_or(unbinned).value);
    RawFrameShape shape;
    // Beyond the largest side the reader refuses the frame with its own line.
    const auto side = [](double pixels) {
        return std::isfinite(pixels) && pixels > 0 ? static_cast<int>(std::min(pixels, 1e6)) : 0;
    };
    shape.width = side(width / binX);
    shape.height = side(height / binY);
    const auto format = device.find(kCcdCaptureFormat);
    const IndiElement* mono = format == device.end() ? nullptr : format->second.Find("INDI_MONO");
    const auto cfa = device.find(kCcdCfa);
    if (cfa != device.end() && !(mono && mono->on)) {
        const IndiElement* type = cfa->second.Find("CFA_TYPE");
        const std::string pattern = type ? type->text : "";
        shape.bayer = pattern == "RGGB"   ? BayerPattern::Rggb
                      : pattern == "BGGR" ? BayerPattern::Bggr
                      : pattern == "GRBG" ? BayerPattern::Grbg
                      : pattern == "GBRG" ? BayerPattern::Gbrg
                                          : BayerPattern::None;
    }
    return shape;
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
