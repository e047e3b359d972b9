/*
 * Checks that Windows-1251 text is told from UTF-8 and converted, while valid UTF-8 passes
 * unchanged.
 */
#include "common/Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, DisplaysCp1251AndUtf8AsTheSameText) {
    // "Привет, Ёж №1" in Windows-1251 and in UTF-8.
    const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6 \xB9" "1";
    const std::string utf8 = "Привет, Ёж №1";
    EXPECT_FALSE(orvo::IsValidUtf8(cp1251));
    EXPECT_TRUE(orvo::IsValidUtf8(utf8));
    EXPECT_EQ(orvo::DisplayUtf8(cp1251), utf8);
    EXPECT_EQ(orvo::DisplayUtf8(utf8), utf8);
    EXPECT_EQ(orvo::DisplayUtf8("plain ascii"), "plain ascii");
}

TEST(Cp1251, EveryHighByteDecodes) {
    std::string all;
    // The counter is an int because an unsigned char could not pass 0xFF to end the loop. The run
    // includes 0x98, which Windows-1251 leaves unassigned.
    for (int c = 0x80; c <= 0xFF; ++c) all += static_cast<char>(c);
    const std::string text = orvo::Cp1251ToUtf8(all);
    EXPECT_TRUE(orvo::IsValidUtf8(text));
    EXPECT_EQ(orvo::Cp1251ToUtf8("\xC0\xFF"), "Ая");
    EXPECT_EQ(orvo::Cp1251ToUtf8("\x88\x96\x97"), "€–—");
}

TEST(Cp1251, RejectsMalformedUtf8) {
    // In order: overlong two- and three-byte forms, a surrogate, a value above U+10FFFF, two
    // truncated sequences and two bytes that cannot start a character.
    const char* bad[] = {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                         "\xD0", "\xE2\x82", "\x80", "\xFF"};
    for (const char* s : bad) EXPECT_FALSE(orvo::IsValidUtf8(s)) << s;
    EXPECT_TRUE(orvo::IsValidUtf8("\xF0\x9F\x8E\xAC"));
}
