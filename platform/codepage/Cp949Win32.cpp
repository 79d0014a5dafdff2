#include "platform/codepage/Cp949Character.h"

#include <array>
#include <windows.h>

namespace {

constexpr UINT kCp949 = 949;

// Every CP949 character and every UTF-8 sequence is one UTF-16 unit or one pair.
using WideCharacter = std::array<wchar_t, 2>;
// Longer than any one character in either encoding.
using NarrowCharacter = std::array<char, 8>;

// The character as UTF-16; 0 when the code page refuses the bytes.
int ToWide(UINT codePage, std::string_view bytes, WideCharacter& wide)
{
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                               static_cast<int>(bytes.size()), wide.data(),
                               static_cast<int>(wide.size()));
}

} // namespace

bool AppendCp949CharacterAsUtf8(std::string_view pair, std::string& out)
{
    WideCharacter wide{};
    const int wideLength = ToWide(kCp949, pair, wide);
    if (wideLength <= 0)
        return false;
    NarrowCharacter utf8{};
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wideLength,
                                           utf8.data(), static_cast<int>(utf8.size()), nullptr,
                                           nullptr);
    if (length <= 0)
        return false;
    out.append(utf8.data(), static_cast<std::size_t>(length));
    return true;
}

// No best fit: a character the code page lacks is refused, never turned into a
// look-alike, as the C library's converter does.
bool AppendUtf8CharacterAsCp949(std::string_view character, std::string& out)
{
    WideCharacter wide{};
    const int wideLength = ToWide(CP_UTF8, character, wide);
    if (wideLength <= 0)
        return false;
    NarrowCharacter bytes{};
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(kCp949, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength,
                                           bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                           &usedDefault);
    if (length <= 0 || usedDefault)
        return false;
    out.append(bytes.data(), static_cast<std::size_t>(length));
    return true;
}
