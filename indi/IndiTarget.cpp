#include "indi/IndiTarget.h"

#include <algorithm>
#include <charconv>

namespace {

bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

IndiTargetParse Fail(std::string error)
{
    return {std::nullopt, std::move(error)};
}

}  // namespace

IndiTargetParse ParseIndiTarget(std::string_view text)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return Fail("no device name: write HOST:PORT/DEVICE, for example localhost:7624/Telescope Simulator");
    const std::string_view server = text.substr(0, slash);
    const std::string_view device = text.substr(slash + 1);

    IndiTarget target;
    const std::size_t colon = server.find(':');
    const std::string_view host = server.substr(0, colon);
    if (host.empty())
        return Fail("no host before the device name");
    if (std::any_of(host.begin(), host.end(), [](char c) { return c == ' ' || c == '[' || IsControl(c); }))
        return Fail("the host '" + std::string(host) + "' is not a host name or an IPv4 address");
    target.host = host;

    if (colon != std::string_view::npos) {
        const std::string_view port = server.substr(colon + 1);
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535
            || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return Fail("the port '" + std::string(port) + "' is not a number from 1 to 65535");
        target.port = value;
    }

    if (device.empty())
        return Fail("no device name after '/'");
    if (device.size() >= kIndiDeviceNameLimit)
        return Fail("the device name is longer than " + std::to_string(kIndiDeviceNameLimit - 1) + " bytes");
    if (std::any_of(device.begin(), device.end(), IsControl))
        return Fail("the device name holds a control character");
    target.device = device;
    return {target, {}};
}

std::string FormatIndiServer(const IndiTarget& target)
{
    return target.host + ':' + std::to_string(target.port);
}

std::string FormatIndiTarget(const IndiTarget& target)
{
    return FormatIndiServer(target) + '/' + target.device;
}
