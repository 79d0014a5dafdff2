#pragma once
// Replacing a small file so that a crash or a full disk never leaves it half written.
#include <string>
#include <string_view>

// Writes the bytes to a temporary file beside the target, forces them to the disk and
// renames it over the target. On false the target is as it was and no temporary file
// is left behind.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);
