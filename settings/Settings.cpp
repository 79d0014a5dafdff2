/*
 * Encodes and decodes the 21-byte veskora.inf and moves its contents between the file, the
 * caller's MotionCommandSet and the process-wide LinkSettings. Loading reads at most 21 bytes of a
 * regular file, decodes them, and applies the result. Whatever is cut or empty gets its default
 * during decoding. Only when nothing can be read are the defaults applied and written. Saving
 * encodes the commands with the current LinkSettings and hands the bytes to WriteFileAtomically,
 * so LinkSettings must be loaded first for the port and rate to be kept.
 */
#include "settings/Settings.h"

#include "settings/AtomicFile.h"
#include "settings/RegularFile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace LinkSettings {
std::string portName;
int baudRate = 9600;
}

namespace {

// There are five command fields, one baud field and one port field: 5 × 2 + 6 + 5 = 21, which must
// equal kSettingsFileSize for a whole file to decode to exactly what was encoded.
constexpr std::size_t kCommandFieldWidth = 2;
constexpr std::size_t kBaudFieldWidth = 6;
constexpr std::size_t kPortFieldWidth = 5;

// The file stores the commands in this order, not in slot order.
constexpr std::array<MotionCommand, kMotionCommandCount> kFileCommandOrder{
    MotionCommand::RaPlus, MotionCommand::RaMinus, MotionCommand::DecPlus,
    MotionCommand::DecMinus, MotionCommand::Stop};

// Each rate is five digits, zero-padded on the left, so its text with its NUL fills the 6-byte
// baud field.
constexpr std::array<std::pair<int, std::string_view>, 6> kBaudTexts{{
    {1200, "01200"},
    {2400, "02400"},
    {4800, "04800"},
    {9600, "09600"},
    {14400, "14400"},
    {19200, "19200"},
}};

// The string with its terminating NUL, cut to the field's width; zeros after the NUL.
void AppendField(std::string& out, const std::string& text, std::size_t width)
{
    // A string as long as the width or longer fills the field with no NUL: "COM10" takes all 5
    // port bytes, and the reader then takes the whole field as the text.
    const std::size_t taken = std::min(text.size(), width);
    out.append(text, 0, taken);
    out.append(width - taken, '\0');
}

// Reads one field from what is left of the bytes; never looks past the field or the
// end of the input. Nothing for a field that the input ends inside.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : m_rest(bytes) {}

    std::optional<std::string> Next(std::size_t width)
    {
        // A short field is still consumed, so every later call sees nothing and also yields
        // nothing.
        const std::string_view field = m_rest.substr(0, width);
        m_rest.remove_prefix(field.size());
        if (field.size() < width)
            return std::nullopt;
        return std::string(field.substr(0, field.find('\0')));
    }

private:
    std::string_view m_rest;
};

} // namespace

StoredSettings DefaultSettings()
{
    StoredSettings settings;
    settings.commands[MotionCommand::DecMinus] = "L";
    settings.commands[MotionCommand::DecPlus] = "U";
    settings.commands[MotionCommand::RaMinus] = "D";
    settings.commands[MotionCommand::RaPlus] = "R";
    settings.commands[MotionCommand::Stop] = "S";
    settings.baudRate = 9600;
    settings.portName = "COM1";
    return settings;
}

std::string BaudRateToText(int baudRate)
{
    for (const auto& [rate, text] : kBaudTexts) {
        if (rate == baudRate)
            return std::string(text);
    }
    return "09600";
}

int BaudRateFromText(std::string_view text)
{
    for (const auto& [rate, rateText] : kBaudTexts) {
        if (rateText == text)
            return rate;
    }
    return 9600;
}

std::string EncodeSettings(const StoredSettings& settings)
{
    std::string bytes;
    bytes.reserve(kSettingsFileSize);
    for (MotionCommand command : kFileCommandOrder)
        AppendField(bytes, settings.commands[command], kCommandFieldWidth);
    AppendField(bytes, BaudRateToText(settings.baudRate), kBaudFieldWidth);
    AppendField(bytes, settings.portName, kPortFieldWidth);
    return bytes;
}

StoredSettings DecodeSettings(std::string_view bytes, SettingsRepair* repair)
{
    const StoredSettings defaults = DefaultSettings();
    FieldReader reader(bytes);
    StoredSettings settings;
    for (MotionCommand command : kFileCommandOrder)
        settings.commands[command] = reader.Next(kCommandFieldWidth).value_or(defaults.commands[command]);
    const std::optional<std::string> baudText = reader.Next(kBaudFieldWidth);
    // Text outside the six rates becomes 9600, and repair does not record it.
    settings.baudRate = baudText ? BaudRateFromText(*baudText) : defaults.baudRate;
    settings.portName = reader.Next(kPortFieldWidth).value_or(defaults.portName);

    // Cut is judged on the byte count alone. With 15 bytes, all five commands are read, but the
    // baud field is only 5 bytes long, so the rate and the port take 9600 and "COM1".
    const bool cut = bytes.size() < kSettingsFileSize;
    std::string& stop = settings.commands[MotionCommand::Stop];
    const bool emptyStop = stop.empty();
    // An empty STOP is replaced even in a cut file, where Cut is the repair reported.
    if (emptyStop)
        stop = defaults.commands[MotionCommand::Stop];
    if (repair)
        *repair = cut ? SettingsRepair::Cut : emptyStop ? SettingsRepair::EmptyStop : SettingsRepair::None;
    return settings;
}

namespace {

void Apply(const StoredSettings& settings, MotionCommandSet& commands)
{
    commands = settings.commands;
    LinkSettings::portName = settings.portName;
    LinkSettings::baudRate = settings.baudRate;
}

bool Save(const StoredSettings& settings)
{
    return WriteFileAtomically(kSettingsFileName, EncodeSettings(settings));
}

} // namespace

bool LoadOrCreateSettings(MotionCommandSet& commands, SettingsRepair* repair)
{
    if (repair)
        *repair = SettingsRepair::None;
    // A directory, a pipe or a device by that name counts as a file that cannot be read.
    if (const std::optional<std::string> bytes = ReadRegularFile(kSettingsFileName, kSettingsFileSize)) {
        Apply(DecodeSettings(*bytes, repair), commands);
        return true;
    }
    // The defaults are applied before the save, so they are in use even when creating the file
    // fails.
    const StoredSettings defaults = DefaultSettings();
    Apply(defaults, commands);
    return Save(defaults);
}

bool CanSaveSettings()
{
    return CanWriteFileAtomically(kSettingsFileName);
}

bool SaveSettings(const MotionCommandSet& commands)
{
    // Port and rate come from LinkSettings, not from the file, so whatever has changed them since
    // loading is what gets saved.
    return Save({commands, LinkSettings::portName, LinkSettings::baudRate});
}
