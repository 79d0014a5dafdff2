#pragma once
// How the text the control box sent is collected during one data notification: reads of
// up to 100 bytes until a short read, each byte as it came, an LF added after every CR.
#include <cstddef>
#include <functional>
#include <string>

constexpr std::size_t kReceiveChunk = 100;

// read fills up to kReceiveChunk bytes and answers how many it gave (0 to kReceiveChunk);
// show is called after every read with everything collected so far.
void CollectReceivedText(const std::function<std::size_t(char* buffer)>& read,
                         const std::function<void(const std::string& text)>& show);
