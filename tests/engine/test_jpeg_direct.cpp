// JPEGs streamed straight from libjpeg against the general decoding path:
// the same rows, the same records and the same failures, file for file, and
// the files the direct path must leave alone do go the general way.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <typeinfo>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "analysis/decode.h"
#include "analysis/jpeg_direct.h"
#include "analysis/record.h"
#include "image_fixtures.h"

using namespace velmora;
using analysis::Image;
using analysis::ImageRecord;

namespace {

namespace fs = std::filesystem;

struct Encoding {
    int components = 3;  // 1 grey, 3 YCbCr, 4 CMYK
    int h_sampling = 2;  // of the luma, against the chroma
    int v_sampling = 2;
    bool progressive = false;
    bool rgb_coded = false;  // colours stored as RGB instead of YCbCr
};

void write_jpeg(const fs::path& path, const Image& image, Encoding e) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_stdio_dest(&c, file);
    c.image_width = image.width;
    c.image_height = image.height;
    c.input_components = image.channels;
    c.in_color_space = image.channels == 1 ? JCS_GRAYSCALE : image.channels == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    if (e.rgb_coded) jpeg_set_colorspace(&c, JCS_RGB);
    jpeg_set_quality(&c, 90, TRUE);
    c.comp_info[0].h_samp_factor = e.h_sampling;
    c.comp_info[0].v_samp_factor = e.v_sampling;
    if (e.progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < image.height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(image.row(y));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(file);
}

enum class Damage { none, cut, stray_bytes, scrambled };

void damage(const fs::path& path, Damage kind) {
    std::string bytes = test_support::read_bytes(path);
    switch (kind) {
        case Damage::none:
            return;
        case Damage::cut:
            bytes.resize(bytes.size() * 2 / 3);
            break;
        case Damage::stray_bytes:  // before the end marker: libjpeg warns, after every row
            bytes.insert(bytes.size() - 2, "\x12\x34", 2);
            break;
        case Damage::scrambled:  // entropy-coded data garbled halfway
            for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
                bytes[i] = static_cast<char>(i * 37);
            break;
    }
    test_support::write_bytes(path, bytes);
}

auto fields(const ImageRecord& r) {
    return std::tie(r.width, r.height, r.sha256, r.dhash, r.blur_score, r.brightness, r.contrast,
                    r.saturation, r.quality_score, r.review_status, r.tags, r.star_rating, r._thumb,
                    r.thumb_width, r.thumb_height);
}

struct Outcome {
    Image rows;  // every decoded row, as streamed to the resampler
    ImageRecord record;
    std::string failure;
};

Outcome analyse(const fs::path& path, bool direct) {
    // Warnings about earlier files' damage linger in the image library's
    // error text; only this file's count here.
    vips_error_clear();
    analysis::allow_direct_jpeg(direct);
    Outcome o;
    try {
        analysis::SourceImage source(path);
        o.rows = Image(source.width(), source.height(), 3);
        source.read_rows([&](int y, const std::uint8_t* row, std::size_t) {
            std::memcpy(o.rows.row(y), row, o.rows.stride());
        });
        o.record = analysis::process_image(path);
    } catch (const std::exception& e) {
        o.failure = std::string(typeid(e).name()) + ": " + e.what();
    }
    analysis::allow_direct_jpeg(true);
    return o;
}

}  // namespace

TEST(JpegDirect, SameResultsAsTheGeneralPath) {
    const test_support::TempDir dir("velmora-jpeg-direct-");
    struct Case {
        const char* name;
        int width, height;
        Encoding encoding;
        int orientation;  // EXIF tag written by the image library; 0 = libjpeg file without EXIF
        Damage damage;
        bool direct;  // whether the direct path takes the file on
    };
    const Case cases[] = {
        {"420 reduced", 1100, 700, {}, 0, Damage::none, true},
        {"420 odd size", 333, 251, {}, 0, Damage::none, true},
        {"420 enlarged", 64, 37, {}, 0, Damage::none, true},
        {"422", 517, 389, {.h_sampling = 2, .v_sampling = 1}, 0, Damage::none, true},
        {"444", 600, 601, {.h_sampling = 1, .v_sampling = 1}, 0, Damage::none, true},
        {"progressive", 700, 500, {.progressive = true}, 0, Damage::none, false},  // whole coefficients:
                                                                                   // budgeted general path
        {"RGB-coded", 320, 240, {.h_sampling = 1, .v_sampling = 1, .rgb_coded = true}, 0, Damage::none, true},
        {"grey", 300, 200, {.components = 1, .h_sampling = 1, .v_sampling = 1}, 0, Damage::none, true},
        {"CMYK", 200, 150, {.components = 4, .h_sampling = 1, .v_sampling = 1}, 0, Damage::none, false},
        {"upright EXIF", 600, 400, {}, 1, Damage::none, true},
        {"turned half", 600, 400, {}, 3, Damage::none, false},
        {"turned right", 600, 400, {}, 6, Damage::none, false},
        {"mirrored, turned", 600, 400, {}, 7, Damage::none, false},
        {"cut short", 800, 600, {}, 0, Damage::cut, true},
        {"stray bytes", 800, 600, {}, 0, Damage::stray_bytes, true},
        {"scrambled", 800, 600, {}, 0, Damage::scrambled, true},
        {"progressive cut short", 800, 600, {.progressive = true}, 0, Damage::cut, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / (std::string(c.name) + ".jpg");
        const Image pattern = test_support::pattern_image(c.width, c.height, c.encoding.components);
        if (c.orientation)
            test_support::write_image(path, pattern, test_support::Format::jpeg,
                                      {.orientation = c.orientation});
        else
            write_jpeg(path, pattern, c.encoding);
        damage(path, c.damage);
        EXPECT_EQ(analysis::JpegDirect::open(path) != nullptr, c.direct);
        const Outcome direct = analyse(path, true), general = analyse(path, false);
        EXPECT_EQ(direct.failure, general.failure);
        if (c.damage == Damage::none) {
            EXPECT_EQ(direct.failure, "");
        }
        if (direct.failure.empty()) {
            EXPECT_EQ(direct.rows.width, general.rows.width);
            EXPECT_TRUE(direct.rows.data == general.rows.data);
            EXPECT_TRUE(fields(direct.record) == fields(general.record));
        }
    }
}
