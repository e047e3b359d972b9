/*
 * Formats integers as decimal text and parses them back, with range checks.
 */
#include "common/Decimal.h"

#include <charconv>
#include <climits>

#include "common/Errors.h"

namespace orvo {

std::string IntToStr(long long value) { return std::to_string(value); }

int StrToInt(std::string_view text) {
    // Only s is trimmed; text stays whole for the error message.
    std::string_view s = text;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    long long magnitude = 0;
    bool ok = !s.empty();
    for (const char c : s) {
        if (c < '0' || c > '9') {
            ok = false;
            break;
        }
        magnitude = magnitude * 10 + (c - '0');
        // INT_MIN's magnitude is allowed through: 2147483648 passes here, but the range check
        // below accepts it only with a minus. Stopping early also keeps long digit strings from
        // overflowing magnitude.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) {
            ok = false;
            break;
        }
    }
    const long long value = negative ? -magnitude : magnitude;
    if (!ok || value > INT_MAX || value < INT_MIN)
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return static_cast<int>(value);
}

}  // namespace orvo
