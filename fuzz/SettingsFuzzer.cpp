// The settings reader on any bytes, and save-then-load giving back what the format keeps.
#include "settings/Settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const StoredSettings loaded = DecodeSettings(bytes);

    const std::string saved = EncodeSettings(loaded);
    if (saved.size() != kSettingsFileSize)
        std::abort();
    const StoredSettings reloaded = DecodeSettings(saved);
    // What one save keeps, a second save keeps unchanged.
    if (EncodeSettings(reloaded) != saved)
        std::abort();
    for (std::size_t i = 0; i < kMotionCommandCount; ++i) {
        const std::string& command = loaded.commands.strings[i];
        if (command.size() <= 1 && reloaded.commands.strings[i] != command)
            std::abort();
    }
    if (reloaded.baudRate != loaded.baudRate)
        std::abort();
    return 0;
}
