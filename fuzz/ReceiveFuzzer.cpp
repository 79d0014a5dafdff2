// The receive handler on any byte stream from the box, cut into any read sizes: the
// collected text is every byte in order with an LF after each CR, and it always shows.
#include "app/ReceivedText.h"
#include "platform/codepage/Cp949.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds the read sizes; the rest is what the box sent.
    unsigned state = data[0];
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const std::size_t total = size - 1;
    std::size_t offset = 0;

    std::string last;
    CollectReceivedText(
        [&](char* buffer) {
            state = state * 1103515245u + 12345u;
            const std::size_t wanted = (state >> 8) % (kReceiveChunk + 1);
            const std::size_t count = std::min(wanted, total - offset);
            std::memcpy(buffer, stream + offset, count);
            offset += count;
            return count;
        },
        [&](const std::string& text) {
            last = text;
            Cp949ToUtf8(text);
        });

    std::string expected;
    for (std::size_t i = 0; i < offset; ++i) {
        expected += stream[i];
        if (stream[i] == '\r')
            expected += '\n';
    }
    if (last != expected)
        std::abort();
    return 0;
}
