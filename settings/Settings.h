#pragma once
// The settings file veskora.inf in the current working directory: the five command
// strings, the baud rate and the port name in 21 bytes of fixed layout. Strings are kept
// as the operator's code page bytes.
#include "settings/MotionCommand.h"

#include <cstddef>
#include <string>
#include <string_view>

// The link's settings for the whole process. portName is empty until the settings are
// loaded; baudRate is one of 1200, 2400, 4800, 9600, 14400, 19200.
namespace LinkSettings {
extern std::string portName;
extern int baudRate;
}

inline constexpr char kSettingsFileName[] = "veskora.inf";
inline constexpr std::size_t kSettingsFileSize = 21;

// Everything the file holds.
struct StoredSettings {
    MotionCommandSet commands;
    std::string portName;
    int baudRate = 9600;

    bool operator==(const StoredSettings&) const = default;
};

// What a first run starts with: DEC- "L", DEC+ "U", RA- "D", RA+ "R", STOP "S", 9600 baud,
// "COM1".
StoredSettings DefaultSettings();

// "01200" ... "19200"; a rate outside the six is stored as 9600.
std::string BaudRateToText(int baudRate);
// The rate whose text is exactly the given one; 9600 for any other text.
int BaudRateFromText(std::string_view text);

// What decoding put in place of what the bytes held.
enum class SettingsRepair {
    None,       // a whole file, taken as it is
    Cut,        // the bytes end inside the 21: each field not wholly inside took its default
    EmptyStop,  // a whole file with an empty STOP field: STOP is "S"
};

// The 21 bytes: RA+, RA-, DEC+, DEC-, STOP fields of 2 bytes, the baud text field of 6,
// the port name field of 5. Each field holds the first bytes of its string with the
// terminating NUL, as many as fit; the rest of the field is zero.
std::string EncodeSettings(const StoredSettings& settings);
// Any bytes: each field yields its text up to its first NUL or its end, whichever comes
// first; a field that does not lie wholly inside the bytes takes its default, and so
// does an empty STOP, which would leave a motion no way to end. Bytes beyond the 21st
// are ignored. repair, when given, tells which of these happened (Cut before EmptyStop).
StoredSettings DecodeSettings(std::string_view bytes, SettingsRepair* repair = nullptr);

// Fills the commands and LinkSettings from the file. Only a regular file is read; when
// there is none that can be read, takes the defaults and creates the file with them;
// false only when that creation failed (the defaults are in use all the same). A file
// that was read is not rewritten here, repaired or not; repair, when given, tells what
// decoding put in place (None after the defaults).
bool LoadOrCreateSettings(MotionCommandSet& commands, SettingsRepair* repair = nullptr);
// Whether SaveSettings could replace the file now; writes nothing.
bool CanSaveSettings();
// Replaces the file with the commands and LinkSettings, all or nothing: on false the
// previous file is unchanged. A linked file is replaced beside the link's target; a file
// that is not a regular one, or that may not be written, counts as one that cannot be
// saved.
bool SaveSettings(const MotionCommandSet& commands);
