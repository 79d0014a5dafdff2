// Any text as an INDI connection target ("HOST:PORT/DEVICE", typed or read from
// veskora.ini): a target that parses is whole and formats back to itself; one that does not
// says why.
#include "indi/IndiTarget.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IndiTargetParse parsed = ParseIndiTarget(text);
    if (!parsed.target) {
        if (parsed.error.empty())
            std::abort();
        return 0;
    }
    const IndiTarget& target = *parsed.target;
    if (target.host.empty() || target.device.empty() || target.device.size() >= kIndiDeviceNameLimit ||
        target.port < 1 || target.port > 65535 || !parsed.error.empty())
        std::abort();
    if (ParseIndiTarget(FormatIndiTarget(target)).target != parsed.target)
        std::abort();
    return 0;
}
