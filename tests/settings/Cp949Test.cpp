/*
 * Tests the CP949 conversions in both directions: Cp949ToUtf8 emits U+FFFD for invalid or unmapped
 * input, and Utf8ToCp949 emits a question mark for what it cannot encode or cannot parse. Tables
 * fix single cases, a round trip checks every defined two-byte pair, and two whole-range tests
 * fold every conversion into an FNV-1a digest compared against stored values. Long inputs check
 * behaviour across chunk boundaries.
 */
#include "platform/codepage/Cp949.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The UTF-8 bytes of U+FFFD, the replacement character the decoder emits.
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

// A lone lead byte becomes one replacement and the ASCII byte after it survives; a lead byte with
// a bad trail byte takes both bytes into one replacement; a valid but unmapped pair is also a
// single replacement, not two.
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
        CodeCase{"BadTrailByteTakenWithLead", "\xB0\xFF\xB0\xA1", kReplacement + "가"},
        CodeCase{"HangulCommandString", "\xC1\xA4\xC1\xF6", "정지"},
        CodeCase{"HangulBeyondTheOlderSet", "\x8C\x63", "똠"},
        CodeCase{"Hanja", "\xF9\xD3", "漢"},
        CodeCase{"EuroSign", "\xA2\xE6", "€"},
        CodeCase{"UnmappedPairInSymbolRow", "\xA2\xE8", kReplacement},
        CodeCase{"UserDefinedRowC9", "\xC9\xA1", kReplacement},
        CodeCase{"UserDefinedRowFE", "\xFE\xFE", kReplacement},
        CodeCase{"UserDefinedRowBeforeAscii", "\xC9\xFE" "A", kReplacement + "A"}),
    [](const auto& info) { return std::string(info.param.name); });

class EncodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(EncodeTest, Utf8ToCp949)
{
    EXPECT_EQ(Utf8ToCp949(GetParam().input), GetParam().expected);
}

// An emoji is one code point and gives one '?'; an encoded surrogate gives one '?' for each of its
// three bytes, while a truncated sequence gives a single '?'; private-use and C1 code points are
// not encoded.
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
        CodeCase{"TruncatedSequenceBeforeAscii", "\xEA\xB0" "A", "?A"},
        CodeCase{"HangulCommandString", "정지", "\xC1\xA4\xC1\xF6"},
        CodeCase{"HangulBeyondTheOlderSet", "똠", "\x8C\x63"},
        CodeCase{"Hanja", "漢", "\xF9\xD3"},
        CodeCase{"EuroSign", "€", "\xA2\xE6"},
        CodeCase{"PrivateUseOfUserDefinedRow", "\xEE\x80\x80", "?"},
        CodeCase{"C1ControlU0080", "\xC2\x80", "?"},
        CodeCase{"PrivateUseF8F7", "\xEF\xA3\xB7", "?"},
        CodeCase{"TagCharacterIsNotDropped", "A\xF3\xA0\x80\x81" "B", "A?B"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every two-byte sequence the code page defines comes back unchanged through Unicode.
TEST(Cp949RoundTrip, EveryDefinedPairSurvivesDecodeAndEncode)
{
    int defined = 0;
    // Tries every lead from 0x81 to 0xFE with every trail from 0x41 to 0xFE; a pair whose decoding
    // contains a replacement counts as undefined and is skipped.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x41; trail <= 0xFE; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string text = Cp949ToUtf8(pair);
            if (text.find(kReplacement) != std::string::npos)
                continue;
            ++defined;
            // ASSERT stops at the first failing pair, printed in hex, instead of reporting
            // thousands of failures.
            ASSERT_EQ(Utf8ToCp949(text), pair) << std::hex << lead << ' ' << trail;
        }
    }
    EXPECT_EQ(defined, 17048);  // the code page's two-byte characters
}

// The whole code page in both directions, folded into one number: the systems' own
// converters (the C library's, the Win32 code-page API) must give every character the
// same bytes. The digests were taken from the C library's converter.
class Digest {
public:
    void Add(const std::string& bytes)
    {
        for (const char c : bytes)
            Mix(static_cast<unsigned char>(c));
        Mix(0x100);  // the end of one conversion, so that no two outputs run together
    }
    std::uint64_t Value() const { return m_value; }

private:
    // XOR first, then multiply, in FNV-1a order; 0x100 can never come from a byte, which is why
    // Add can use it as a separator.
    void Mix(unsigned value)
    {
        m_value ^= value;
        m_value *= 0x100000001B3u;  // 64-bit FNV-1a
    }

    std::uint64_t m_value = 0xCBF29CE484222325u;
};

// Encodes a code point as UTF-8 without checks; callers pass only 0x80 and up, so the one-byte
// form is never needed. For example, 0xAC00 gives 0xEA, then 0x80|0x30 = 0xB0, then 0x80.
std::string EncodeUtf8(char32_t c)
{
    std::string out;
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

TEST(Cp949WholeCodePage, EveryPairDecodesAsTheCLibraryDoes)
{
    Digest digest;
    // Every lead from 0x80 to 0xFF with every trail byte, ASCII included, so the digest also
    // covers how bad pairs are split.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0x00; trail <= 0xFF; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            digest.Add(Cp949ToUtf8(pair));
        }
    }
    EXPECT_EQ(digest.Value(), 0x43136540C93AA0D0u);
}

TEST(Cp949WholeCodePage, EveryCharacterEncodesAsTheCLibraryDoes)
{
    Digest digest;
    // Skips 0xD800 to 0xDFFF because surrogates have no UTF-8 form; code points below 0x80 are not
    // included.
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF)
            digest.Add(Utf8ToCp949(EncodeUtf8(c)));
    }
    EXPECT_EQ(digest.Value(), 0x7954F9AE65A704E0u);
}

// Longer than one conversion chunk, with bad bytes spread across chunk boundaries.
TEST(Cp949LongText, BadBytesAnywhereInALongTextAreEachReplaced)
{
    std::string bytes;
    std::string expected;
    // 3000 pairs make 6000 bytes, plus a bad byte after pairs i = 0, 7, 14 and so on, which lands
    // at shifting offsets through the text.
    for (int i = 0; i < 3000; ++i) {
        bytes += "\xB0\xA1";
        expected += "가";
        if (i % 7 == 0) {
            bytes += '\x80';
            expected += kReplacement;
        }
    }
    // A final lone lead byte checks the end of the last chunk.
    bytes += '\xB0';
    expected += kReplacement;
    EXPECT_EQ(Cp949ToUtf8(bytes), expected);
}

TEST(Cp949LongText, LongHangulTextEncodesWhole)
{
    std::string text;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        // Every fifth character is an emoji, and each must become exactly one '?' even inside long
        // text.
        text += i % 5 == 0 ? "😀" : "가";
        expected += i % 5 == 0 ? "?" : "\xB0\xA1";
    }
    EXPECT_EQ(Utf8ToCp949(text), expected);
}

} // namespace
