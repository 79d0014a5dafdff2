#include "platform/codepage/Cp949.h"

#include "platform/codepage/Cp949Character.h"

#include <cstddef>

namespace {

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

bool IsLeadByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}

// The code page's two user-defined rows hold no agreed characters: the C library leaves
// them undefined, Windows gives them private-use code points. Read as undefined here on
// every system, and never written.
bool IsUserDefined(std::string_view pair)
{
    const auto lead = static_cast<unsigned char>(pair[0]);
    const auto trail = static_cast<unsigned char>(pair[1]);
    return (lead == 0xC9 || lead == 0xFE) && trail >= 0xA1 && trail <= 0xFE;
}

bool IsFullPair(std::string_view bytes) { return bytes.size() == 2 && IsLeadByte(bytes[0]); }

// What the decoder reads back as one character. The systems' converters also write
// single bytes for a few characters (Windows: U+0080 as 0x80, U+F8F7 as 0xFF) and
// nothing for others (the C library: the tag characters U+E0000 to U+E007F); none of
// that would read back as the character.
bool IsCharacterPair(std::string_view bytes) { return IsFullPair(bytes) && !IsUserDefined(bytes); }

// The bytes at the text's start that belong to one character: the whole sequence when
// it is well-formed UTF-8, else the longest start of one that is (at least one byte),
// which stands for one broken character.
struct Utf8Unit {
    std::size_t length;
    bool complete;
};

Utf8Unit NextUtf8Unit(std::string_view s)
{
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t needed = 0;
    unsigned lo = 0x80;
    unsigned hi = 0xBF;
    if (lead < 0x80) {
        needed = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 3;
        lo = lead == 0xE0 ? 0xA0 : 0x80;
        hi = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 4;
        lo = lead == 0xF0 ? 0x90 : 0x80;
        hi = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return {1, false};
    }
    std::size_t length = 1;
    while (length < needed && length < s.size()) {
        const auto byte = static_cast<unsigned char>(s[length]);
        if (byte < lo || byte > hi)
            break;
        ++length;
        lo = 0x80;
        hi = 0xBF;
    }
    return {length, length == needed};
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

} // namespace

std::string Cp949ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (IsAscii(bytes[i])) {
            out += bytes[i++];
            continue;
        }
        const std::string_view pair = bytes.substr(i, 2);
        const bool fullPair = IsFullPair(pair);
        if (IsCharacterPair(pair) && AppendCp949CharacterAsUtf8(pair, out)) {
            i += 2;
            continue;
        }
        // A refused pair of two non-ASCII bytes is one undecodable character; otherwise
        // only the first byte is given up, so that an ASCII character after it shows.
        out += kReplacement;
        i += fullPair && !IsAscii(pair[1]) ? 2 : 1;
    }
    return out;
}

std::string Utf8ToCp949(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (IsAscii(utf8[i])) {
            out += utf8[i++];
            continue;
        }
        // A character the code page lacks, and a broken one, become one '?' each.
        const Utf8Unit unit = NextUtf8Unit(utf8.substr(i));
        std::string character;
        if (unit.complete && AppendUtf8CharacterAsCp949(utf8.substr(i, unit.length), character) &&
            IsCharacterPair(character))
            out += character;
        else
            out += '?';
        i += unit.length;
    }
    return out;
}
