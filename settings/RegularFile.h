#pragma once
// Reading a small file that must be an ordinary file on the disk.
#include <cstddef>
#include <optional>
#include <string>

// At most maxBytes from the start of the file at path. Nothing when it cannot be opened
// or read, or when it is not a regular file (a pipe, a device, a directory); opening
// never waits, so a pipe with no writer is answered at once.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes);
