/*
 * Parses and formats INDI targets. ParseIndiTarget splits at the first '/', ReadServer reads the
 * host and optional port, and ReadDevice checks the device name. Each failure returns an empty
 * target with a reason for the operator. FormatIndiTarget always writes the port, so its text
 * parses back to the same target.
 */
#include "indi/IndiTarget.h"

#include <algorithm>
#include <charconv>

namespace {

bool IsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Bytes below 0x20 and DEL count as control characters; bytes of 0x80 and up pass, so UTF-8
    // names are kept.
    return byte < 0x20 || byte == 0x7f;
}

IndiTargetParse Fail(std::string error)
{
    return {std::nullopt, std::move(error)};
}

// "HOST" or "HOST:PORT" into the target's host and port; the reason when it is neither.
std::string ReadServer(std::string_view server, IndiTarget& target)
{
    // The host ends at the first ':'; with none, substr takes the whole text and the port keeps
    // its default of 7624.
    const std::size_t colon = server.find(':');
    const std::string_view host = server.substr(0, colon);
    if (host.empty())
        return "no host name";
    // Spaces, '[' and control characters are refused; anything else is left for the resolver to
    // judge.
    if (std::any_of(host.begin(), host.end(), [](char c) { return c == ' ' || c == '[' || IsControl(c); }))
        return "the host '" + std::string(host) + "' is not a host name or an IPv4 address";
    target.host = host;

    if (colon != std::string_view::npos) {
        const std::string_view port = server.substr(colon + 1);
        int value = 0;
        // The port must be read to its end and lie in 1 to 65535: "7624x" stops short of the end,
        // "0" and "70000" fail the range, and a colon with nothing after it fails on the empty
        // check.
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535
            || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return "the port '" + std::string(port) + "' is not a number from 1 to 65535";
        target.port = value;
    }
    return {};
}

std::string ReadDevice(std::string_view device, IndiTarget& target)
{
    if (device.empty())
        return "no device name after '/'";
    // The limit counts bytes, not characters: a name of 64 bytes or more is refused, leaving room
    // for 63 bytes and the terminator.
    if (device.size() >= kIndiDeviceNameLimit)
        return "the device name is longer than " + std::to_string(kIndiDeviceNameLimit - 1) + " bytes";
    if (std::any_of(device.begin(), device.end(), IsControl))
        return "the device name holds a control character";
    target.device = device;
    return {};
}

}  // namespace

IndiTargetParse ParseIndiTarget(std::string_view text)
{
    // Only the first '/' splits, so a device name may itself hold '/'.
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return Fail("no device name: write HOST:PORT/DEVICE, for example localhost:7624/Telescope Simulator");
    IndiTarget target;
    if (std::string error = ReadServer(text.substr(0, slash), target); !error.empty())
        return Fail(std::move(error));
    if (std::string error = ReadDevice(text.substr(slash + 1), target); !error.empty())
        return Fail(std::move(error));
    return {target, {}};
}

IndiTargetParse ParseIndiServer(std::string_view text)
{
    if (text.find('/') != std::string_view::npos)
        return Fail("the server is HOST:PORT alone, with no '/'");
    IndiTarget target;
    // An empty server is refused here with its own wording, before ReadServer could report only a
    // missing host.
    if (text.empty())
        return Fail("no server: write HOST:PORT, for example localhost:7624");
    if (std::string error = ReadServer(text, target); !error.empty())
        return Fail(std::move(error));
    return {target, {}};
}

IndiTargetParse ParseIndiServerDevice(std::string_view server, std::string_view device)
{
    IndiTargetParse parsed = ParseIndiServer(server);
    if (!parsed.target)
        return parsed;
    // ParseIndiServer has accepted the server alone, so the device is checked here; an empty one
    // gets a message without the '/' wording ReadDevice uses.
    if (device.empty())
        return Fail("no device name");
    if (std::string error = ReadDevice(device, *parsed.target); !error.empty())
        return Fail(std::move(error));
    return parsed;
}

std::string FormatIndiServer(const IndiTarget& target)
{
    // The port is always written, even the default: a host of "localhost" gives "localhost:7624".
    return target.host + ':' + std::to_string(target.port);
}

std::string FormatIndiTarget(const IndiTarget& target)
{
    return FormatIndiServer(target) + '/' + target.device;
}
