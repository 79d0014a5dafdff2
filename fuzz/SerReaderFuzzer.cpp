// The SER reader on any file: a header that decodes re-encodes to the same bytes, the
// frame count never claims more frames than the file holds, every frame it counts reads,
// and the one after them does not.
#include "recording/SerReader.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    const std::optional<SerHeader> header = DecodeSerHeader({data, size}, &error);
    if (header) {
        if (std::memcmp(EncodeSerHeader(*header).data(), data, kSerHeaderBytes) != 0)
            std::abort();
        const SerLayout layout = SerLayoutFor(*header, size);
        if (kSerHeaderBytes + layout.frames * SerFrameBytes(*header) > size)
            std::abort();
    } else {
        if (error.empty())
            std::abort();
        return 0;  // the reader refuses it the same way; no file needed
    }

    static const std::string path = "/tmp/fuzz_ser_reader_" + std::to_string(::getpid()) + ".ser";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    CSerReader reader;
    // A frame is only made for a file that holds one: never more than the input's size.
    if (reader.Open(path, &error) && reader.FrameCount() > 0) {
        std::vector<std::uint8_t> frame(reader.FrameBytes());
        for (std::uint64_t i = 0; i < reader.FrameCount(); ++i) {
            if (!reader.ReadFrame(i, frame, &error))
                std::abort();
        }
        if (reader.ReadFrame(reader.FrameCount(), frame, &error))
            std::abort();
    }
    return 0;
}
