#include <gtest/gtest.h>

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
        EXPECT_EQ(scanner::file_suffix(c.name), c.suffix) << c.name;
        EXPECT_EQ(scanner::file_stem(c.name), c.stem) << c.name;
    }
    EXPECT_TRUE(scanner::is_supported_ext(scanner::lower_ext("IMG_1.JPG")));
    EXPECT_TRUE(scanner::is_raw_ext(scanner::lower_ext("DSC_0042.NEF")));
    EXPECT_FALSE(scanner::is_supported_ext(scanner::lower_ext("photo.jpg.txt")));
}
