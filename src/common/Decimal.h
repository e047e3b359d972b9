#pragma once
// Integers as the user sees them, and integers read back from text.
#include <string>
#include <string_view>

namespace orvo {

// Base 10, a leading minus when negative, no leading zeros, grouping or width.
std::string IntToStr(long long value);

// Optional leading blanks, an optional sign and decimal digits that fit a
// 32-bit signed integer; anything else raises EConvertError
// "'<text>' is not a valid integer value".
int StrToInt(std::string_view text);

}  // namespace orvo
