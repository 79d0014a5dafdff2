/*
 * These tests check how a StoredSettings value maps onto a fixed settings file and back.
 * EncodeSettings lays the fields out in file order: RaPlus, RaMinus, DecPlus, DecMinus and Stop as
 * 2-byte command fields at offsets 0 to 9, then a 6-byte baud text at offset 10, then a 5-byte
 * port name at offset 16. DecodeSettings reads each field only within its own width and stops at
 * the first NUL. Through an optional SettingsRepair it reports whether the bytes were cut short or
 * held an empty Stop.
 */
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The exact bytes that DefaultSettings must encode to. The codec tests compare it whole or splice
// single fields into it, so every other byte keeps its default.
const std::string kDefaultFile =
    "\x52\x00\x44\x00\x55\x00\x4C\x00\x53\x00\x30\x39\x36\x30\x30\x00\x43\x4F\x4D\x31\x00"s;

// Only the RaPlus slot differs from the defaults, so only bytes 0 and 1 of the encoding may differ
// from kDefaultFile.
StoredSettings WithRaPlus(const std::string& command)
{
    StoredSettings settings = DefaultSettings();
    settings.commands[MotionCommand::RaPlus] = command;
    return settings;
}

TEST(SettingsCodec, DefaultsEncodeToTheKnownFile)
{
    EXPECT_EQ(EncodeSettings(DefaultSettings()), kDefaultFile);
    EXPECT_EQ(DecodeSettings(kDefaultFile), DefaultSettings());
}

TEST(SettingsCodec, FieldsAreStoredInFileOrderNotSlotOrder)
{
    // The slots are filled in reverse order, so a match shows the encoder writes fixed file
    // positions and does not follow assignment order.
    StoredSettings settings;
    settings.commands[MotionCommand::DecMinus] = "4";
    settings.commands[MotionCommand::DecPlus] = "3";
    settings.commands[MotionCommand::RaMinus] = "2";
    settings.commands[MotionCommand::RaPlus] = "1";
    settings.commands[MotionCommand::Stop] = "5";
    settings.baudRate = 14400;
    settings.portName = "COM4";
    EXPECT_EQ(EncodeSettings(settings), "1\0" "2\0" "3\0" "4\0" "5\0" "14400\0" "COM4\0"s);
}

// A command field holds the string's first bytes with its NUL, as many as fit.
struct CommandCase {
    const char* name;
    std::string command;
    std::string field;
    std::string loaded;
};

class CommandFieldTest : public ::testing::TestWithParam<CommandCase> {};

// Checks the field at offset 0, that the other 19 bytes still equal the default file, and what a
// decode of the result returns.
TEST_P(CommandFieldTest, EncodesAndLoadsBack)
{
    const CommandCase& c = GetParam();
    const std::string bytes = EncodeSettings(WithRaPlus(c.command));
    ASSERT_EQ(bytes.size(), kSettingsFileSize);
    EXPECT_EQ(bytes.substr(0, 2), c.field);
    EXPECT_EQ(bytes.substr(2), kDefaultFile.substr(2));
    EXPECT_EQ(DecodeSettings(bytes).commands[MotionCommand::RaPlus], c.loaded);
}

// A command shorter than 2 bytes is padded with NUL. A longer one keeps only its first 2 bytes
// with no NUL, so "ABC" is stored and loaded as "AB". A 2-byte string fills the field exactly, and
// a 4-byte one loses its last two bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandFieldTest,
    ::testing::Values(CommandCase{"OneChar", "X", "X\0"s, "X"},
                      CommandCase{"Empty", "", "\0\0"s, ""},
                      CommandCase{"TwoCharsNoNul", "ab", "ab", "ab"},
                      CommandCase{"ThirdCharLost", "ABC", "AB", "AB"},
                      CommandCase{"HangulSyllableFillsField", "\xB0\xA1", "\xB0\xA1", "\xB0\xA1"},
                      CommandCase{"LongHangulCut", "\xB0\xA1\xB3\xAA", "\xB0\xA1", "\xB0\xA1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The decode stops at the first NUL, so a NUL in byte 0 gives an empty command whatever byte 1
// holds.
TEST(SettingsCodec, EmptyFieldLoadsEmptyWhateverItsSecondByte)
{
    std::string bytes = kDefaultFile;
    bytes[0] = '\0';
    bytes[1] = 'Z';
    EXPECT_EQ(DecodeSettings(bytes).commands[MotionCommand::RaPlus], "");
}

struct BaudCase {
    const char* name;
    std::string field;  // the 6 bytes at offset 10
    int rate;
};

class BaudFieldTest : public ::testing::TestWithParam<BaudCase> {};

// Replaces bytes 10 to 15 of the default file, the baud field, and keeps the total size at
// kSettingsFileSize.
TEST_P(BaudFieldTest, LoadsRateOrFallsBackTo9600)
{
    std::string bytes = kDefaultFile;
    bytes.replace(10, 6, GetParam().field);
    ASSERT_EQ(bytes.size(), kSettingsFileSize);
    EXPECT_EQ(DecodeSettings(bytes).baudRate, GetParam().rate);
}

// Only the six five-digit texts with a trailing NUL give their rate. Four digits, unknown digits,
// a missing NUL, a leading NUL or a space all give 9600, so "1200" without its leading zero does
// not load as 1200.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaudFieldTest,
    ::testing::Values(BaudCase{"Rate1200", "01200\0"s, 1200}, BaudCase{"Rate2400", "02400\0"s, 2400},
                      BaudCase{"Rate4800", "04800\0"s, 4800}, BaudCase{"Rate9600", "09600\0"s, 9600},
                      BaudCase{"Rate14400", "14400\0"s, 14400},
                      BaudCase{"Rate19200", "19200\0"s, 19200},
                      BaudCase{"FourDigitsFallBack", "9600\0\0"s, 9600},
                      BaudCase{"UnknownFiveDigits", "12345\0"s, 9600},
                      BaudCase{"NoLeadingZero", "1200\0\0"s, 9600},
                      BaudCase{"Empty", "\0\0\0\0\0\0"s, 9600},
                      BaudCase{"SixDigitsNoNul", "192000", 9600},
                      BaudCase{"NulBeforeDigits", "\0" "19200"s, 9600},
                      BaudCase{"TrailingSpace", "1920 \0"s, 9600}),
    [](const auto& info) { return std::string(info.param.name); });

// Each of the six rates survives text and back. Any other rate, 115200 or 0 included, is written
// as the 9600 text.
TEST(SettingsCodec, EveryRateWritesItsTextAndOthersWrite9600)
{
    for (int rate : {1200, 2400, 4800, 9600, 14400, 19200})
        EXPECT_EQ(BaudRateFromText(BaudRateToText(rate)), rate);
    EXPECT_EQ(BaudRateToText(2400), "02400");
    EXPECT_EQ(BaudRateToText(115200), "09600");
    EXPECT_EQ(BaudRateToText(0), "09600");
}

struct PortCase {
    const char* name;
    std::string port;
    std::string field;
    std::string loaded;
};

class PortFieldTest : public ::testing::TestWithParam<PortCase> {};

// The port field is the last 5 bytes, taken from offset 16 to the end.
TEST_P(PortFieldTest, EncodesWithinFiveBytesAndLoadsBack)
{
    StoredSettings settings = DefaultSettings();
    settings.portName = GetParam().port;
    const std::string bytes = EncodeSettings(settings);
    ASSERT_EQ(bytes.size(), kSettingsFileSize);
    EXPECT_EQ(bytes.substr(16), GetParam().field);
    EXPECT_EQ(DecodeSettings(bytes).portName, GetParam().loaded);
}

// Names shorter than 5 bytes are NUL-padded, exactly 5 fill the field with no NUL, and "COM123"
// loses its sixth byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortFieldTest,
    ::testing::Values(PortCase{"Com1", "COM1", "COM1\0"s, "COM1"},
                      PortCase{"Empty", "", "\0\0\0\0\0"s, ""},
                      PortCase{"ShortNamePadded", "C2", "C2\0\0\0"s, "C2"},
                      PortCase{"FiveCharsFillField", "COM10", "COM10", "COM10"},
                      PortCase{"LongNameCut", "COM123", "COM12", "COM12"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every field without a NUL, so that a cut anywhere leaves a visible prefix.
const std::string kFullFile = "AaBbCcDdEe19200\0COM4\0"s;

// A field that the bytes end inside takes its default; the fields before it keep what
// they hold.
TEST(SettingsCodec, ShortFileOfEveryLength_WholeFieldsKeptTheRestDefaults)
{
    SettingsRepair repair = SettingsRepair::None;
    // The 21-byte file with no NUL in any command decodes with no repair. This is the baseline the
    // prefixes below are measured against.
    const StoredSettings full = DecodeSettings(kFullFile, &repair);
    ASSERT_EQ(repair, SettingsRepair::None);
    ASSERT_EQ(full.commands[MotionCommand::RaPlus], "Aa");
    ASSERT_EQ(full.commands[MotionCommand::Stop], "Ee");
    ASSERT_EQ(full.baudRate, 19200);
    ASSERT_EQ(full.portName, "COM4");

    const StoredSettings defaults = DefaultSettings();
    const char* fileOrder[] = {"Aa", "Bb", "Cc", "Dd", "Ee"};
    const MotionCommand slots[] = {MotionCommand::RaPlus, MotionCommand::RaMinus, MotionCommand::DecPlus,
                                   MotionCommand::DecMinus, MotionCommand::Stop};
    // Tries every prefix length from 0 up to one byte short of the full file. Each must report
    // Cut.
    for (std::size_t length = 0; length < kSettingsFileSize; ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        // A separate buffer of exactly this length, so that a read past it is caught.
        const std::string shortFile = kFullFile.substr(0, length);
        repair = SettingsRepair::None;
        const StoredSettings loaded = DecodeSettings(shortFile, &repair);

        EXPECT_EQ(repair, SettingsRepair::Cut);
        for (std::size_t i = 0; i < 5; ++i) {
            // Command i, in file order, lies wholly inside the prefix once the length reaches its
            // end at 2i+2. For example, DecPlus at i = 2 needs 6 bytes: at length 5 it takes its
            // default, and at length 6 it reads "Cc".
            const bool whole = length >= 2 * i + 2;
            EXPECT_EQ(loaded.commands[slots[i]], whole ? fileOrder[i] : defaults.commands[slots[i]]);
        }
        // The baud field ends at byte 16, so 19200 loads only from length 16 on.
        EXPECT_EQ(loaded.baudRate, length >= 16 ? 19200 : 9600);
        // The port field ends at byte 21, which no prefix in this loop reaches, so it always takes
        // the default.
        EXPECT_EQ(loaded.portName, "COM1");
    }
}

// STOP ends every motion, so an empty one is never taken; the other commands may be
// empty, as the format allows.
struct RepairCase {
    const char* name;
    std::string bytes;
    SettingsRepair repair;
    std::string raPlus;
    std::string stop;
};

class SettingsRepairTest : public ::testing::TestWithParam<RepairCase> {};

// Each case decodes its bytes and checks the repair reported, along with the RaPlus and Stop
// values that result.
TEST_P(SettingsRepairTest, TellsWhatWasPutInPlace)
{
    const RepairCase& c = GetParam();
    SettingsRepair repair = SettingsRepair::None;
    const StoredSettings loaded = DecodeSettings(c.bytes, &repair);
    EXPECT_EQ(repair, c.repair);
    EXPECT_EQ(loaded.commands[MotionCommand::RaPlus], c.raPlus);
    EXPECT_EQ(loaded.commands[MotionCommand::Stop], c.stop);
}

// An empty RaPlus is kept with no repair, while an empty Stop is replaced and reported as
// EmptyStop, even with extra bytes after the file. When the input is also short, Cut is reported
// instead, as in "CutAfterAnEmptyStop".
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRepairTest,
    ::testing::Values(
        RepairCase{"WholeDefaults", kDefaultFile, SettingsRepair::None, "R", "S"},
        RepairCase{"WholeWithEmptyMotionCommand", "\0\0" "D\0U\0L\0S\0" "09600\0COM1\0"s,
                   SettingsRepair::None, "", "S"},
        RepairCase{"WholeWithEmptyStop", "R\0D\0U\0L\0" "\0Z" "09600\0COM1\0"s,
                   SettingsRepair::EmptyStop, "R", "S"},
        RepairCase{"LongerWithEmptyStop", "R\0D\0U\0L\0" "\0\0" "09600\0COM1\0more"s,
                   SettingsRepair::EmptyStop, "R", "S"},
        RepairCase{"Empty", "", SettingsRepair::Cut, "R", "S"},
        RepairCase{"CutInsideStop", "X\0D\0U\0L\0" "Q"s, SettingsRepair::Cut, "X", "S"},
        RepairCase{"CutAfterAnEmptyStop", "X\0D\0U\0L\0" "\0\0" "096"s, SettingsRepair::Cut, "X", "S"},
        RepairCase{"CutInsidePort", kDefaultFile.substr(0, 20), SettingsRepair::Cut, "R", "S"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsCodec, GarbageWithoutNulStaysInsideEachField)
{
    // A full-size file with no NUL anywhere, so any read past a field's width would show up in the
    // results.
    const std::string garbage(kSettingsFileSize, '\xFF');
    const StoredSettings loaded = DecodeSettings(garbage);
    // Each command holds exactly its 2 bytes, the baud text is unknown and falls back to 9600, and
    // the port keeps all 5 bytes.
    for (const std::string& command : loaded.commands.strings)
        EXPECT_EQ(command, "\xFF\xFF");
    EXPECT_EQ(loaded.baudRate, 9600);
    EXPECT_EQ(loaded.portName, "\xFF\xFF\xFF\xFF\xFF");
}

TEST(SettingsCodec, BytesAfterTheTwentyFirstAreIgnored)
{
    EXPECT_EQ(DecodeSettings(kDefaultFile + "COM2 and more"), DefaultSettings());
    // The port field is bytes 16 to 20. Here 20 bytes of kFullFile plus "XYZ" put "COM4" and then
    // "X" into it, and "YZ" falls past the end and is ignored.
    EXPECT_EQ(DecodeSettings(kFullFile.substr(0, 20) + "XYZ").portName, "COM4X");
}

} // namespace
