#pragma once
// The operator's code page (CP949) at the boundary between bytes and shown text.
#include <string>
#include <string_view>

// Bytes that do not decode become U+FFFD; never fails.
std::string Cp949ToUtf8(std::string_view bytes);
// Characters the code page cannot hold become '?'; never fails.
std::string Utf8ToCp949(std::string_view utf8);
