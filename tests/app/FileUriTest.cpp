// file:// URIs of local files: what is refused, and paths there and back.
#include <gtest/gtest.h>

#include "app/FileUri.h"

// Runs a table of URIs through LocalPathOfFileUri with "box" as the machine's name, then checks
// FileUriOfPath against exact strings and feeds its output back to the decoder. Paths are compared
// as raw bytes, so names that are not valid UTF-8 count too.
TEST(FileUri, DecodesLocalFileUrisAndRefusesTheRest) {
    struct Case {
        std::string uri, path;  // empty path: refused
    };
    // Hex digits count in either case: %d0%9a%CF gives the bytes D0 9A CF. Dot segments stay
    // unresolved, while an escaped slash or NUL is refused.
    const Case cases[] = {
        {"file:///tmp/a.avi", "/tmp/a.avi"},
        {"file://localhost/tmp/a.avi", "/tmp/a.avi"},
        {"FILE://LocalHost/tmp/a.avi", "/tmp/a.avi"},
        {"file://box/tmp/a.avi", "/tmp/a.avi"},  // this machine's own name
        {"file:/tmp/a.avi", "/tmp/a.avi"},
        {"file:///tmp/a%20b%23%25%3F.avi", "/tmp/a b#%?.avi"},
        {"file:///tmp/%d0%9a%CF.avi", "/tmp/\xD0\x9A\xCF.avi"},
        {"file:///tmp/../etc/x", "/tmp/../etc/x"},
        {"file:///", "/"},
        {"http://localhost/tmp/a.avi", ""},
        {"https:///tmp/a.avi", ""},
        {"files:///tmp/a.avi", ""},
        {"fil", ""},
        {"", ""},
        {"/tmp/a.avi", ""},
        {"file://example.com/tmp/a.avi", ""},
        {"file://user@localhost/tmp/a.avi", ""},
        {"file://localhost:21/tmp/a.avi", ""},
        {"file://localhost", ""},
        {"file:tmp/a.avi", ""},
        {"file://./a.avi", ""},
        {"file:///tmp/a.avi?x", ""},
        {"file:///tmp/a.avi#x", ""},
        {"file:///tmp/a%2", ""},
        {"file:///tmp/a%zz", ""},
        {"file:///tmp/a%00.avi", ""},
        {"file:///tmp%2Fa.avi", ""},
        {"file:///tmp/a\nb.avi", ""},
    };
    for (const Case& c : cases) {
        const LocalPath local = LocalPathOfFileUri(c.uri, "box");
        EXPECT_EQ(local.Path, c.path) << c.uri;
        // A refusal needs both signs, an empty path and an error text; a decoded path must come
        // with no error.
        EXPECT_EQ(local.Error.empty(), !c.path.empty()) << c.uri;
    }
}

TEST(FileUri, EncodesEveryByteThatIsNotPlainAndDecodesBackToTheSameName) {
    EXPECT_EQ(FileUriOfPath("/tmp/a-b_c.d~e/F9.avi"), "file:///tmp/a-b_c.d~e/F9.avi");
    EXPECT_EQ(FileUriOfPath("/tmp/a b#%?;&+.avi"), "file:///tmp/a%20b%23%25%3F%3B%26%2B.avi");
    EXPECT_EQ(FileUriOfPath("/Кадр/\xFF"), "file:///%D0%9A%D0%B0%D0%B4%D1%80/%FF");
    std::string every = "/";
    // Starts at 1 because %00 is refused; an int counter can reach 256 and end the loop.
    for (int c = 1; c < 256; ++c)
        if (c != '/') every += static_cast<char>(c);
    EXPECT_EQ(LocalPathOfFileUri(FileUriOfPath(every), "").Path, every);
}
