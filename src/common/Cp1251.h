#pragma once
// Stored text keeps the bytes as read. For display, bytes that form valid
// UTF-8 are taken as UTF-8 and anything else as Windows-1251, the code page
// the player's subtitle and list files were first written in.
#include <string>
#include <string_view>

namespace orvo {

bool IsValidUtf8(std::string_view bytes);

// Where the bytes' first NUL stands (their size when there is none), and
// whether the bytes before it are valid UTF-8: the two found in one pass.
struct TextBeforeNul {
    std::size_t Size;
    bool Utf8;
};
TextBeforeNul Utf8BeforeNul(std::string_view bytes);

// Length of the valid UTF-8 sequence at p (0 when there is none) and its code point.
int Utf8SequenceAt(const unsigned char* p, const unsigned char* end, char32_t& cp);
void AppendUtf8(std::string& out, char32_t cp);

// Each byte read as Windows-1251, written out as UTF-8.
std::string Cp1251ToUtf8(std::string_view bytes);

// UTF-8 text for display: the bytes themselves when valid UTF-8, else Cp1251ToUtf8.
std::string DisplayUtf8(std::string_view bytes);

}  // namespace orvo
