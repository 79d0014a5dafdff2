#include "platform/codepage/Cp949.h"

#include <array>
#include <cstddef>
#include <iconv.h>

namespace {

// Converts one character at a time. The C library's converter is asked about single
// characters only, found by this file's own framing: on a refused sequence it may
// already have consumed bytes, so its error position cannot be trusted for going on.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != kNone)
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Appends the converted character; false when the converter refuses it (or the code
    // page is missing from the C library), with nothing appended.
    bool Append(std::string_view character, std::string& out)
    {
        if (m_cd == kNone)
            return false;
        std::array<char, 16> buffer{};
        char* in = const_cast<char*>(character.data());
        std::size_t inLeft = character.size();
        char* o = buffer.data();
        std::size_t oLeft = buffer.size();
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_cd, &in, &inLeft, &o, &oLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return false;
        out.append(buffer.data(), static_cast<std::size_t>(o - buffer.data()));
        return true;
    }

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    iconv_t m_cd;
};

// One converter per direction and thread: a descriptor must not be shared between
// threads, and opening one per call costs more than the conversion.
Converter& FromCp949()
{
    thread_local Converter converter("UTF-8", "CP949");
    return converter;
}

Converter& ToCp949()
{
    thread_local Converter converter("CP949", "UTF-8");
    return converter;
}

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

bool IsLeadByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x81 && byte <= 0xFE;
}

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
        const bool fullPair = pair.size() == 2 && IsLeadByte(pair[0]);
        if (fullPair && FromCp949().Append(pair, out)) {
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
        if (!unit.complete || !ToCp949().Append(utf8.substr(i, unit.length), out))
            out += '?';
        i += unit.length;
    }
    return out;
}
