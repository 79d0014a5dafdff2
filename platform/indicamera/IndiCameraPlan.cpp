/*
 * Reads a device's INDI properties, looked up by property name, to judge whether it is a camera
 * able to expose, what shape its stream frames take, and whether values or a region the operator
 * asks for lie within the limits the device reports. NumberOf is the lookup the checks share.
 * CheckCameraValue and CheckRegion return an empty string for acceptable input and a line for the
 * operator otherwise. For numbers sent to the device, JudgeAnswer reads its next update against
 * both the sent and the previous values, and CurrentNumbers reads back what it now holds.
 */
#include "platform/indicamera/IndiCameraPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IndiCameraReadiness AssessCamera(const IndiDeviceView& device, bool waitedOut)
{
    const auto connection = device.find(kConnection);
    if (connection != device.end()) {
        const IndiElement* connect = connection->second.Find("CONNECT");
        // A switched-off CONNECT wins over everything else, even a present exposure property; a
        // CONNECTION without a CONNECT element counts as connected.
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
    // The property must carry a STREAM_ON element; the property alone is not enough.
    return stream != device.end() && stream->second.Find("STREAM_ON");
}

RawFrameShape StreamShape(const IndiDeviceView& device)
{
    // The stream's own region is used whenever it has a WIDTH; otherwise the exposures' frame is.
    const bool ownRegion = NumberOf(device, kCcdStreamFrame, "WIDTH").has_value();
    const char* region = ownRegion ? kCcdStreamFrame : kCcdFrame;
    // A missing element reads as 0, which side() below turns into a side of 0.
    const double width = NumberOf(device, region, "WIDTH").value_or(IndiNumberLimits{}).value;
    const double height = NumberOf(device, region, "HEIGHT").value_or(IndiNumberLimits{}).value;
    // The stream's own region is counted in binned pixels already, the exposures' is not.
    const IndiNumberLimits unbinned{1, 1, 1};
    const auto binning = [&](const char* element) {
        // Missing or sub-1 binning counts as 1. Example: CCD_FRAME WIDTH 4656 with HOR_BIN 2 gives
        // 2328 stream pixels.
        return ownRegion ? 1.0 : std::max(1.0, NumberOf(device, kCcdBinning, element).value_or(unbinned).value);
    };
    const double binX = binning(kCcdBinningX);
    const double binY = binning(kCcdBinningY);
    RawFrameShape shape;
    // Beyond the largest side the reader refuses the frame with its own line.
    const auto side = [](double pixels) {
        // Non-finite, zero or negative sizes become 0; others are capped at 1e6 and truncated, so
        // 2328.5 becomes 2328.
        return std::isfinite(pixels) && pixels > 0 ? static_cast<int>(std::min(pixels, 1e6)) : 0;
    };
    shape.width = side(width / binX);
    shape.height = side(height / binY);
    const auto format = device.find(kCcdCaptureFormat);
    const IndiElement* mono = format == device.end() ? nullptr : format->second.Find("INDI_MONO");
    const auto cfa = device.find(kCcdCfa);
    // A Bayer pattern is set only when the device has a CFA property and its INDI_MONO capture
    // format is not selected; an unknown CFA_TYPE gives None.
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
    // The element's current value together with the limits the device reports for it.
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
    // A device reporting maximum <= minimum (e.g. 0 and 0) is taken as unbounded: any finite value
    // passes. With 0.001 - 3600, 5000 is refused and the line shows the old value.
    const bool bounded = limits->maximum > limits->minimum;
    if (!std::isfinite(value) || (bounded && (value < limits->minimum || value > limits->maximum))) {
        std::snprintf(line, sizeof line, "%s %g은(는) 범위 밖입니다 (%g - %g). 이전 값 %g을(를) 유지합니다", what.c_str(),
                      value, limits->minimum, limits->maximum, limits->value);
        return line;
    }
    return {};
}

double StreamExposure(double exposure, double rate)
{
    // rate 0 falls back to 12 frames a second. Examples: exposure 0.5, rate 0 gives 1/12 ≈ 0.083
    // s; rate 30 gives 0.033 s; exposure 0.01 stays 0.01.
    return std::min(exposure, 1.0 / std::max(kFewestStreamFrames, rate));
}

const char* RegionProperty(const IndiDeviceView& device, bool streaming)
{
    // The stream's region is used only while streaming and only if the device defines it.
    return streaming && device.count(kCcdStreamFrame) ? kCcdStreamFrame : kCcdFrame;
}

std::optional<IndiRegion> RegionOf(const IndiDeviceView& device, bool streaming)
{
    const char* property = RegionProperty(device, streaming);
    const auto x = NumberOf(device, property, "X");
    const auto y = NumberOf(device, property, "Y");
    const auto width = NumberOf(device, property, "WIDTH");
    const auto height = NumberOf(device, property, "HEIGHT");
    // Any one of the four missing gives no region at all.
    if (!x || !y || !width || !height)
        return std::nullopt;
    return IndiRegion{x->value, y->value, width->value, height->value};
}

std::string CheckRegion(const IndiDeviceView& device, bool streaming, const IndiRegion& region)
{
    const char* property = RegionProperty(device, streaming);
    struct Side {
        const char* element;
        double value;
        const char* what;
    };
    const Side sides[] = {{"X", region.x, "영역 X"},
                          {"Y", region.y, "영역 Y"},
                          {"WIDTH", region.width, "영역 너비"},
                          {"HEIGHT", region.height, "영역 높이"}};
    // Sides are checked in the order X, Y, WIDTH, HEIGHT, and the first refusal is the one
    // returned.
    for (const Side& side : sides) {
        std::string refusal = CheckCameraValue(device, property, side.element, side.value, side.what);
        if (!refusal.empty())
            return refusal;
    }
    // The largest width and height the device offers are its sensor's.
    const IndiNumberLimits width = *NumberOf(device, property, "WIDTH");
    const IndiNumberLimits height = *NumberOf(device, property, "HEIGHT");
    // The edge check needs bounded limits. Example: WIDTH maximum 4656, x 4000, width 1000 reaches
    // 5000 and is refused.
    const bool pastRight = width.maximum > width.minimum && region.x + region.width > width.maximum;
    const bool pastBottom = height.maximum > height.minimum && region.y + region.height > height.maximum;
    if (pastRight || pastBottom) {
        char line[160];
        std::snprintf(line, sizeof line, "영역이 센서(%g x %g) 밖으로 나갑니다. 이전 영역을 유지합니다", width.maximum,
                      height.maximum);
        return line;
    }
    return {};
}

IndiNumberSet RegionNumbers(const char* property, const IndiRegion& region)
{
    // Elements go in the order X, Y, WIDTH, HEIGHT.
    return {property, {{"X", region.x}, {"Y", region.y}, {"WIDTH", region.width}, {"HEIGHT", region.height}}};
}

namespace {

// Whether the property holds these values, within what a number's text keeps over the wire.
bool Holds(const IndiPropertyValue& property, const IndiNumberSet& numbers)
{
    for (const auto& [element, value] : numbers.elements) {
        const IndiElement* held = property.Find(element);
        // Tolerance is 1e-6 absolute below 1 and relative above: for 1000 a held 1000.0005 still
        // matches. A missing element never matches.
        if (!held || std::abs(held->number - value) > 1e-6 * std::max(1.0, std::abs(value)))
            return false;
    }
    return true;
}

}  // namespace

IndiAnswer JudgeAnswer(const IndiSentNumbers& sent, const IndiPropertyValue& update)
{
    // Busy and Alert are decided from the state before any values are compared.
    if (update.state == IndiState::Busy)
        return IndiAnswer::Waiting;
    if (update.state == IndiState::Alert)
        return IndiAnswer::Refused;
    if (Holds(update, sent.sent))
        return IndiAnswer::Taken;
    // An update the device sent before it read the new values.
    if (!sent.previous.elements.empty() && Holds(update, sent.previous))
        return IndiAnswer::Waiting;
    // Neither the sent nor the previous values: the device settled on others.
    return IndiAnswer::Changed;
}

IndiNumberSet CurrentNumbers(const IndiDeviceView& device, const IndiNumberSet& sent)
{
    IndiNumberSet current{sent.property, {}};
    for (const auto& [element, value] : sent.elements) {
        const std::optional<IndiNumberLimits> held = NumberOf(device, sent.property, element);
        // One missing element empties the whole set instead of returning part of it.
        if (!held)
            return {sent.property, {}};
        current.elements.emplace_back(element, held->value);
    }
    return current;
}
