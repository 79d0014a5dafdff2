// The integer exchange's reading of whatever an operator can type into a box.
#include "platform/dialog/IntegerText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> value = ParseDialogInteger(text);
    if (!value)
        return 0;
    // An accepted value shown with "%d" and read again is the same value.
    const std::string shown = std::to_string(*value);
    if (ParseDialogInteger(shown) != value)
        std::abort();
    // Only the first 31 characters are ever read.
    if (size > 31 && ParseDialogInteger(text.substr(0, 31)) != value)
        std::abort();
    return 0;
}
