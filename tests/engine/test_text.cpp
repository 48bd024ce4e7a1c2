#include <gtest/gtest.h>

#include <string>

#include "analysis/extensions.h"
#include "platform/text.h"

using namespace velmora;

TEST(Text, UnicodeLowerAndTrim) {
    EXPECT_EQ(text::unicode_lower("IMG_1.JPG"), "img_1.jpg");
    EXPECT_EQ(text::unicode_lower("ΟΔΟΣ"), "οδος");       // final sigma
    EXPECT_EQ(text::unicode_lower("\u0130"), "i\u0307");  // two characters
    EXPECT_EQ(text::trim("\u3000 a b \t\n"), "a b");
    EXPECT_EQ(text::trim("   "), "");
}

TEST(Text, Suffixes) {
    struct Case {
        const char* name;
        const char* suffix;
        const char* stem;
    };
    const Case cases[] = {
        {"IMG_1.JPG", ".JPG", "IMG_1"},
        {"scan.Tiff", ".Tiff", "scan"},
        {".jpg", "", ".jpg"},
        {"a.b.jpg", ".jpg", "a.b"},
        {"noext", "", "noext"},
        {"trail.", "", "trail."},
        {"photo.jpg.txt", ".txt", "photo.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(analysis::file_suffix(c.name), c.suffix) << c.name;
        EXPECT_EQ(analysis::file_stem(c.name), c.stem) << c.name;
    }
    EXPECT_TRUE(analysis::is_supported_ext(analysis::lower_ext("IMG_1.JPG")));
    EXPECT_TRUE(analysis::is_raw_ext(analysis::lower_ext("DSC_0042.NEF")));
    EXPECT_FALSE(analysis::is_supported_ext(analysis::lower_ext("photo.jpg.txt")));
}

// What a terminal acts on, draws as nothing or lets reorder a line is
// escaped byte by byte; text of any script around it is left as it is.
TEST(Text, TerminalSafe) {
    struct Case {
        std::string raw;
        std::string shown;
    };
    const Case cases[] = {
        // Left alone: CJK, accents, a combining mark, an emoji's variation selector.
        {"家族 写真_2024（一）.jpg", "家族 写真_2024（一）.jpg"},
        {"Café e\u0301 ❤\uFE0F.jpg", "Café e\u0301 ❤\uFE0F.jpg"},
        // Bidi embeddings, overrides, isolates and marks.
        {"IMG\u202Egpj.exe", "IMG\\xe2\\x80\\xaegpj.exe"},
        {"\u202A\u202B\u202C\u202D", "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"},
        {"\u2066a\u2067b\u2068c\u2069", "\\xe2\\x81\\xa6a\\xe2\\x81\\xa7b\\xe2\\x81\\xa8c\\xe2\\x81\\xa9"},
        {"\u200E\u200F\u061C", "\\xe2\\x80\\x8e\\xe2\\x80\\x8f\\xd8\\x9c"},
        // Invisible format characters (category Cf), line and paragraph separators.
        {"zero\u200Bwidth", "zero\\xe2\\x80\\x8bwidth"},
        {"\u200C\u200D\u2060\uFEFF", "\\xe2\\x80\\x8c\\xe2\\x80\\x8d\\xe2\\x81\\xa0\\xef\\xbb\\xbf"},
        {"soft\u00ADhyphen tag\U000E0041", "soft\\xc2\\xadhyphen tag\\xf3\\xa0\\x81\\x81"},
        {"line\u2028para\u2029", "line\\xe2\\x80\\xa8para\\xe2\\x80\\xa9"},
        // Controls, the backslash and bytes that are not UTF-8.
        {"tab\tnew\nline\r", "tab\\tnew\\nline\\r"},
        {"\x1b[2J\x7f\xc2\x9b", "\\x1b[2J\\x7f\\xc2\\x9b"},
        {"back\\x41slash", "back\\\\x41slash"},
        {"latin1-caf\xe9 cut-\xe5\xae", "latin1-caf\\xe9 cut-\\xe5\\xae"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"\u5199\u202E\xff", "\u5199\\xe2\\x80\\xae\\xff"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::terminal_safe(c.raw), c.shown) << c.shown;

    EXPECT_TRUE(text::is_utf8("家族\u202E.jpg"));
    EXPECT_TRUE(text::is_utf8(""));
    EXPECT_FALSE(text::is_utf8("caf\xe9.jpg"));
    EXPECT_FALSE(text::is_utf8("cut-\xe5\xae"));
    EXPECT_FALSE(text::is_utf8("surrogate \xed\xa0\x80"));
}
