/*
 * Collects one notification's bytes in 100-byte reads until a short read, adding LF after each CR
 * and showing the accumulated text after every read.
 */
#include "app/ReceivedText.h"

#include <algorithm>

void CollectReceivedText(const std::function<std::size_t(char* buffer)>& read,
                         const std::function<void(const std::string& text)>& show)
{
    std::string collected;
    std::size_t count = 0;
    do {
        char buffer[kReceiveChunk];
        // The reader's answer is clamped to kReceiveChunk. Reads of 100 then 37 bytes make two
        // passes, and an exact 100 forces one more read.
        count = std::min(read(buffer), kReceiveChunk);
        for (std::size_t i = 0; i < count; ++i) {
            collected += buffer[i];
            if (buffer[i] == '\r')
                collected += '\n';
        }
        show(collected);
    } while (count == kReceiveChunk);
}
