#pragma once
// One character across the code page boundary, done by the system's own converter. The
// framing around it (which bytes make one character, what stands for a refused one) is
// Cp949.cpp's, the same on every system.
#include <string>
#include <string_view>

// Appends the character's UTF-8; false, with nothing appended, when the code page does
// not define the pair.
bool AppendCp949CharacterAsUtf8(std::string_view pair, std::string& out);
// Appends the character's code page bytes; false, with nothing appended, when the code
// page cannot hold it. character is one complete UTF-8 sequence.
bool AppendUtf8CharacterAsCp949(std::string_view character, std::string& out);
