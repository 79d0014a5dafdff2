#pragma once
// Replacing a small file so that a crash or a full disk never leaves it half written.
#include <string>
#include <string_view>

// Writes the bytes to a temporary file beside the target, forces them to the disk and
// renames it over the target. A symbolic link at path is followed: the file it leads to
// is replaced, beside itself, and the link stays a link. A target that is there but is
// not a regular file, or that this process may not write, is left alone (false): the
// rename needs no right to the file itself, so the file's own permission is asked
// first. Temporary files of earlier saves whose process is gone are removed. On false
// the target is as it was and no temporary file of this save is left behind.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// Whether WriteFileAtomically could replace the file now. Leaves the file alone: only
// a temporary file beside it is created and removed at once.
bool CanWriteFileAtomically(const std::string& path);
