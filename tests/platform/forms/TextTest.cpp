#include "platform/forms/Text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace orvo::forms;

TEST(DisplayText, SameWordInUtf8AndCp1251ShowsTheSame) {
    struct Case {
        const char* utf8;
        const char* cp1251;
    };
    const Case cases[] = {
        {"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {"Субтитры ёЁ №5", "\xD1\xF3\xE1\xF2\xE8\xF2\xF0\xFB \xB8\xA8 \xB9" "5"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const QString expected = QString::fromUtf8(c.utf8);
        EXPECT_EQ(ToDisplay(c.utf8), expected) << c.utf8;
        EXPECT_EQ(ToDisplay(c.cp1251), expected) << c.utf8;
    }
}

TEST(PathText, EveryByteStringRoundTrips) {
    const std::string cases[] = {
        "/tmp/\xCF\xF0\xE8\xE2\xE5\xF2.avi",  // cp1251 name
        "/tmp/Привет.avi",                      // UTF-8 name
        "/tmp/mixed \xD0\x9F and \xCF.mpg",     // valid UTF-8 next to a stray byte
        "/tmp/\xF0\x9F\x8E\xAC clip",           // four-byte sequence
        "/tmp/\xED\xA0\x80 surrogate",          // encoded surrogate, not UTF-8
        "/tmp/\xC0\xAF overlong",
        "/tmp/cut \xE2\x82",                     // sequence cut short at the end
        std::string("/tmp/\x80\xFF\xFE", 8),
    };
    for (const std::string& bytes : cases) {
        EXPECT_EQ(PathBytes(PathFromBytes(bytes)), bytes) << bytes;
    }
    // Valid UTF-8 reads as the text it is.
    EXPECT_EQ(PathFromBytes("/tmp/Привет.avi"), QStringLiteral("/tmp/Привет.avi"));
    EXPECT_EQ(PathBytes(QStringLiteral("/tmp/Привет.avi")), "/tmp/Привет.avi");
}

TEST(PathText, ChosenNameOfANonUtf8FileFindsItsBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = PathBytes(dir.path());
    const std::string name = "\xCF\xF0\xE8\xE2\xE5\xF2.lst";
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    // What Qt's own listing shows for the entry, and what PathFromBytes gives.
    const QString listed = dir.path() + "/" + QFile::decodeName(QByteArray::fromStdString(name));
    EXPECT_NE(PathBytes(listed), path);
    EXPECT_EQ(ResolveChosenPath(listed), path);
    EXPECT_EQ(ResolveChosenPath(PathFromBytes(path)), path);

    // A typed name that does not exist stays as typed.
    const QString typed = dir.path() + "/new.lst";
    EXPECT_EQ(ResolveChosenPath(typed), folder + "/new.lst");
}
