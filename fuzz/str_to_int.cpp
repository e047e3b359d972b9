// Integers read from any text: a value or EConvertError, nothing else.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "common/Decimal.h"
#include "common/Errors.h"

namespace {

// Blanks, a sign and digits, the value held as digits so no width limits it.
bool Reference(std::string_view s, long long& value) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
    if (s.size() > 10) return false;
    long long magnitude = 0;
    for (const char c : s) magnitude = magnitude * 10 + (c - '0');
    value = negative ? -magnitude : magnitude;
    return value >= INT_MIN && value <= INT_MAX;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    long long expected = 0;
    const bool valid = Reference(text, expected);
    try {
        const int value = orvo::StrToInt(text);
        FUZZ_CHECK(valid);
        FUZZ_CHECK(value == expected);
        FUZZ_CHECK(orvo::StrToInt(orvo::IntToStr(value)) == value);
    } catch (const orvo::EConvertError& e) {
        FUZZ_CHECK(!valid);
        // what() is a C string: the message reads up to a NUL in the text.
        const std::string message = "'" + std::string(text) + "' is not a valid integer value";
        FUZZ_CHECK(std::string(e.what()) == message.c_str());
    }
    // Any other exception leaves here and libFuzzer reports it.
    return 0;
}
