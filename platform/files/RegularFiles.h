#pragma once
// Files the operator names (a recording, a replay, a log, a settings file) must be
// ordinary files on the disk: a FIFO would hold the panel until its other end appears,
// a device would take or give endless bytes. These answer at once and say what a path
// is when it is not one.
#include <cstdio>
#include <string>

// What path is when it is not a regular file, following links: "a FIFO", "a directory",
// "a character device", "a block device", "a socket" or "not a regular file". Empty for
// a regular file and for a path that does not exist.
std::string NotRegularFileKind(const std::string& path);

// Opens path for writing (created when missing, emptied when present) without waiting
// for anything, and only when it is a regular file; mode is fopen's, "wb" or "w". Null,
// with the reason naming what the path is, otherwise.
std::FILE* OpenRegularFileForWriting(const std::string& path, const char* mode, std::string* error);
