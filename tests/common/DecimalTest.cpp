/*
 * Checks the conversion of integers to and from decimal text, and the full stop added to error
 * messages for display.
 */
#include "common/Decimal.h"

#include <gtest/gtest.h>

#include <climits>

#include "common/Errors.h"

TEST(Decimal, WritesPlainBase10) {
    EXPECT_EQ(orvo::IntToStr(0), "0");
    EXPECT_EQ(orvo::IntToStr(-5), "-5");
    EXPECT_EQ(orvo::IntToStr(1234567), "1234567");
    // INT_MIN has no positive counterpart in int, so writing it by negating first would overflow.
    EXPECT_EQ(orvo::IntToStr(INT_MIN), "-2147483648");
}

TEST(Decimal, ReadsIntegersAndRejectsEverythingElse) {
    const std::pair<const char*, int> good[] = {
        {"0", 0}, {"100", 100}, {"-25", -25}, {"+7", 7}, {" 12", 12},
        {"007", 7}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
    };
    for (const auto& [text, value] : good) EXPECT_EQ(orvo::StrToInt(text), value) << text;

    // A leading blank is accepted above, but a trailing one is not. 2147483648 and -2147483649 lie
    // one step outside the int range and must be refused, not wrapped.
    const char* bad[] = {"", " ", "-", "12 ", "1.5", "abc", "1a", "2147483648",
                         "-2147483649", "99999999999999999999", "{100", "y:i"};
    for (const char* text : bad) {
        try {
            orvo::StrToInt(text);
            // Reached only if no exception was thrown.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const orvo::EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

// Only the last character decides: the quoted message ends in a letter and gets its stop, and so
// does a Cyrillic ending, whose last byte is not ASCII.
TEST(Errors, DisplayTextGetsAFullStopAfterLettersAndDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"No MCI device open", "No MCI device open."},
        {"Stream write error", "Stream write error."},
        {"value 5", "value 5."},
        {"done!", "done!"},
        {"(y)", "(y)"},
        {"ends.", "ends."},
        {"'' is not a valid integer value", "'' is not a valid integer value."},
        {"", ""},
        {"Ошибка", "Ошибка."},
    };
    for (const auto& [message, shown] : cases) EXPECT_EQ(orvo::ErrorDisplayText(message), shown);
}
