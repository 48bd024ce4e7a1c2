// The reduced develops of a RAW file, against LibRaw's own half-size develop
// of the same file: black and white levels, the camera's white balance and
// colour matrix, the white point from the histogram, the gamma curve, every
// turn, and the quarter size as the half size's 2 × 2 averages.
#include <gtest/gtest.h>

#ifdef VELMORA_HAVE_LIBRAW
#include <libraw/libraw.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/decode.h"
#include "image_fixtures.h"

using namespace velmora;
using analysis::Image;

namespace {

namespace fs = std::filesystem;

#ifdef VELMORA_HAVE_LIBRAW

// LibRaw's half-size develop, as its own tools make it.
Image libraw_half(const fs::path& path) {
    LibRaw raw;
    raw.imgdata.params.half_size = 1;
    raw.imgdata.params.use_camera_wb = 1;
    raw.imgdata.params.output_bps = 8;
    EXPECT_EQ(raw.open_file(path.c_str()), LIBRAW_SUCCESS);
    EXPECT_EQ(raw.unpack(), LIBRAW_SUCCESS);
    EXPECT_EQ(raw.dcraw_process(), LIBRAW_SUCCESS);
    int code = 0;
    libraw_processed_image_t* developed = raw.dcraw_make_mem_image(&code);
    Image out(developed->width, developed->height, 3);
    std::copy(developed->data, developed->data + out.data.size(), out.data.begin());
    LibRaw::dcraw_clear_mem(developed);
    return out;
}

// Each 2 × 2 of the picture's pixels averaged, fewer at its edges.
Image quarter(const Image& half) {
    Image out((half.width + 1) / 2, (half.height + 1) / 2, 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0, count = 0;
                for (int sy = 2 * y; sy < std::min(2 * y + 2, half.height); ++sy)
                    for (int sx = 2 * x; sx < std::min(2 * x + 2, half.width); ++sx, ++count)
                        sum += half.row(sy)[sx * 3 + c];
                out.row(y)[x * 3 + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
            }
    return out;
}

// Gradients in every colour, with bright and dark squares.
Image scene(int width, int height, double exposure) {
    Image picture(width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int values[3] = {x * 255 / width, y * 255 / height, ((x / 9 + y / 7) % 2) ? 230 : 40};
            for (int c = 0; c < 3; ++c)
                picture.row(y)[x * 3 + c] = static_cast<std::uint8_t>(values[c] * exposure);
        }
    return picture;
}

TEST(RawDevelop, ReducedDevelopsMatchLibRawsOwnHalfSizeDevelop) {
    const test_support::TempDir dir("velmora-raw-develop-");
    const test_support::SensorLook plain;
    test_support::SensorLook camera;  // 12-bit, a warm white balance, a real matrix's shape
    camera.black = 256;
    camera.white = 4095;
    camera.neutral = {0.45, 1, 0.62};
    camera.colour_matrix = {0.67, -0.15, -0.05, -0.45, 1.25, 0.22, -0.08, 0.17, 0.6};
    struct Case {
        const char* name;
        test_support::SensorLook look;
        int orientation;
        double exposure;  // below 1 the brightest sample stays under the white level
        int width, height;
    };
    // Odd sides leave the last cells cut by the edge; the turned cases have
    // even halves, so that their 2 × 2 averages pair the same pixels from
    // either end.
    for (const Case& c :
         {Case{"plain", plain, 1, 1.0, 163, 121}, Case{"camera", camera, 1, 1.0, 163, 121},
          Case{"turned right", camera, 6, 1.0, 164, 124}, Case{"upside down", camera, 3, 0.85, 164, 124},
          Case{"turned left", plain, 8, 0.85, 164, 124}}) {
        test_support::SensorLook look = c.look;
        look.orientation = c.orientation;
        const fs::path path = dir / (std::string(c.name) + ".dng");
        test_support::write_dng(path, scene(c.width, c.height, c.exposure), 32, look);
        const Image half = libraw_half(path);
        // Half the photo's long side covers 60; a quarter is used for 20,
        // which it covers twice over.
        for (const int needed_side : {60, 20}) {
            const Image expected = needed_side == 60 ? half : quarter(half);
            analysis::SourceImage source(path, needed_side);
            EXPECT_EQ(std::pair(source.photo_width(), source.photo_height()),
                      c.orientation >= 5 ? std::pair(c.height, c.width) : std::pair(c.width, c.height));
            const Image developed = std::move(source).to_image();
            ASSERT_EQ(std::pair(developed.width, developed.height),
                      std::pair(expected.width, expected.height))
                << c.name << " " << needed_side;
            int largest = 0;
            for (std::size_t i = 0; i < developed.data.size(); ++i)
                largest = std::max(largest, std::abs(developed.data[i] - expected.data[i]));
            EXPECT_LE(largest, 1) << c.name << " " << needed_side;
        }
    }
}

#endif

}  // namespace
