#pragma once
// The integer exchange's reading of a box, Qt-free so it can be fuzzed on its own.
#include <cstdint>
#include <optional>
#include <string_view>

// At most the first 31 characters are read; blanks and tabs around the number are
// allowed; the number is an optional sign and decimal digits, converted as strtol does
// in base 10 and limited to the 32-bit range. A text that converts to 0 without
// beginning with the digit 0 is rejected, and so is anything after the number.
std::optional<std::int32_t> ParseDialogInteger(std::string_view text);
