// CP949 decoding of any bytes from the box or the settings file, and encoding back.
#include "platform/codepage/Cp949.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                           : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string shown = Cp949ToUtf8(bytes);
    if (!IsValidUtf8(shown))
        std::abort();
    // Text that came from the code page goes back to bytes that decode to the same text,
    // but for the replacement characters, which the code page holds as '?'.
    std::string expected;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown.compare(i, 3, "\xEF\xBF\xBD") == 0) {
            expected += '?';
            i += 2;
        } else {
            expected += shown[i];
        }
    }
    if (Cp949ToUtf8(Utf8ToCp949(shown)) != expected)
        std::abort();
    Utf8ToCp949(bytes);  // any bytes as typed text: never fails
    return 0;
}
