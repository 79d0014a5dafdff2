#include "platform/codepage/Cp949.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

struct CodeCase {
    const char* name;
    std::string input;
    std::string expected;
};

class DecodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(DecodeTest, Cp949ToUtf8)
{
    EXPECT_EQ(Cp949ToUtf8(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTest,
    ::testing::Values(
        CodeCase{"Empty", "", ""},
        CodeCase{"Ascii", "RDUL S\r\n", "RDUL S\r\n"},
        CodeCase{"NulPassesThrough", std::string("A\0B", 3), std::string("A\0B", 3)},
        CodeCase{"Hangul", "\xB0\xA1", "가"},
        CodeCase{"HangulBetweenAscii", "A\xB0\xA1\xB3\xAA" "B", "A가나B"},
        CodeCase{"ByteOutsideCodePage", "A\x80" "B", "A" + kReplacement + "B"},
        CodeCase{"ByteFF", "\xFF", kReplacement},
        CodeCase{"LeadByteAtEnd", "A\xB0", "A" + kReplacement},
        CodeCase{"LeadByteBeforeAsciiKeepsAscii", "\xB0 x", kReplacement + " x"},
        CodeCase{"TwoBadBytesTwoReplacements", "\x80\xFF", kReplacement + kReplacement},
        CodeCase{"NonLeadByteBeforePair", "\x80\xB0\xA1", kReplacement + "가"},
        CodeCase{"UnmappedPairIsOneCharacter", "\xA2\xE8" "AB", kReplacement + "AB"},
        CodeCase{"BadTrailByteTakenWithLead", "\xB0\xFF\xB0\xA1", kReplacement + "가"}),
    [](const auto& info) { return std::string(info.param.name); });

class EncodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(EncodeTest, Utf8ToCp949)
{
    EXPECT_EQ(Utf8ToCp949(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeTest,
    ::testing::Values(
        CodeCase{"Empty", "", ""},
        CodeCase{"Ascii", "COM1", "COM1"},
        CodeCase{"Hangul", "가", "\xB0\xA1"},
        CodeCase{"HangulBetweenAscii", "A가나B", "A\xB0\xA1\xB3\xAA" "B"},
        CodeCase{"EmojiIsOneQuestionMark", "A😀B", "A?B"},
        CodeCase{"InvalidByte", "A\xFF" "B", "A?B"},
        CodeCase{"LoneContinuationByte", "\x80" "x", "?x"},
        CodeCase{"EncodedSurrogate", "\xED\xA0\x80", "???"},
        CodeCase{"TruncatedSequenceAtEnd", "A\xEA\xB0", "A?"},
        CodeCase{"TruncatedSequenceBeforeAscii", "\xEA\xB0" "A", "?A"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every two-byte sequence the code page defines comes back unchanged through Unicode.
TEST(Cp949RoundTrip, EveryDefinedPairSurvivesDecodeAndEncode)
{
    int defined = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x41; trail <= 0xFE; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string text = Cp949ToUtf8(pair);
            if (text.find(kReplacement) != std::string::npos)
                continue;
            ++defined;
            ASSERT_EQ(Utf8ToCp949(text), pair) << std::hex << lead << ' ' << trail;
        }
    }
    EXPECT_EQ(defined, 17048);  // the code page's two-byte characters
}

// Longer than one conversion chunk, with bad bytes spread across chunk boundaries.
TEST(Cp949LongText, BadBytesAnywhereInALongTextAreEachReplaced)
{
    std::string bytes;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        bytes += "\xB0\xA1";
        expected += "가";
        if (i % 7 == 0) {
            bytes += '\x80';
            expected += kReplacement;
        }
    }
    bytes += '\xB0';
    expected += kReplacement;
    EXPECT_EQ(Cp949ToUtf8(bytes), expected);
}

TEST(Cp949LongText, LongHangulTextEncodesWhole)
{
    std::string text;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        text += i % 5 == 0 ? "😀" : "가";
        expected += i % 5 == 0 ? "?" : "\xB0\xA1";
    }
    EXPECT_EQ(Utf8ToCp949(text), expected);
}

} // namespace
