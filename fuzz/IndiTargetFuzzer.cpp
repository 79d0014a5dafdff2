// Any text as an INDI connection target ("HOST:PORT/DEVICE", typed or read from
// veskora.ini), and as a server and a device typed apart (split at the first newline): a
// target that parses is whole and formats back to itself; one that does not says why.
#include "indi/IndiTarget.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void CheckParse(const IndiTargetParse& parsed)
{
    if (!parsed.target) {
        if (parsed.error.empty())
            std::abort();
        return;
    }
    const IndiTarget& target = *parsed.target;
    if (target.host.empty() || target.device.empty() || target.device.size() >= kIndiDeviceNameLimit ||
        target.port < 1 || target.port > 65535 || !parsed.error.empty())
        std::abort();
    if (ParseIndiTarget(FormatIndiTarget(target)).target != parsed.target)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckParse(ParseIndiTarget(text));
    const std::size_t newline = text.find('\n');
    if (newline != std::string_view::npos)
        CheckParse(ParseIndiServerDevice(text.substr(0, newline), text.substr(newline + 1)));
    return 0;
}
