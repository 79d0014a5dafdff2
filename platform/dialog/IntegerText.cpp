#include "platform/dialog/IntegerText.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr std::size_t kMaxCharacters = 31;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::int32_t> ParseDialogInteger(std::string_view text)
{
    // A terminated copy: strtol needs one, and only the first characters count.
    const std::string copy(text.substr(0, kMaxCharacters));
    const char* p = copy.c_str();
    while (IsBlank(*p))
        ++p;
    const char first = *p;

    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (value == 0 && first != '0')
        return std::nullopt;
    while (IsBlank(*end))
        ++end;
    if (*end != '\0')
        return std::nullopt;

    // long is wider than 32 bits here; a value beyond the range becomes its nearest limit.
    constexpr long kMin = std::numeric_limits<std::int32_t>::min();
    constexpr long kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < kMin ? kMin : (value > kMax ? kMax : value));
}
