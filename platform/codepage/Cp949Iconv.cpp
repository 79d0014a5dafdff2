#include "platform/codepage/Cp949Character.h"

#include <array>
#include <cstddef>
#include <iconv.h>

namespace {

// Converts one character at a time. The C library's converter is asked about single
// characters only, found by the caller's own framing: on a refused sequence it may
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

} // namespace

bool AppendCp949CharacterAsUtf8(std::string_view pair, std::string& out)
{
    return FromCp949().Append(pair, out);
}

bool AppendUtf8CharacterAsCp949(std::string_view character, std::string& out)
{
    return ToCp949().Append(character, out);
}
