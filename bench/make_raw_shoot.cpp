// Writes one shoot twice, for timing RAW scans against JPEG scans of the same
// shots: every JPEG of SOURCE resized to WIDTH × HEIGHT and saved as
// OUT/jpeg/<name>.jpg and as a camera-style DNG OUT/raw/<name>.dng (a small
// preview first, the full RGGB mosaic sampled from the picture in a sub-IFD,
// recorded as a camera would: 14 bits above a black level, a white balance
// that dims red and blue, a colour matrix, every third shot turned on its
// side).
//   make_raw_shoot SOURCE OUT [WIDTH HEIGHT]   (default 6000 4000: 24 MP)
#include <vips/vips.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "image_fixtures.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s SOURCE OUT [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    if (VIPS_INIT(argv[0])) return 1;
    const fs::path source = argv[1], out = argv[2];
    const int width = argc == 5 ? std::atoi(argv[3]) : 6000;
    const int height = argc == 5 ? std::atoi(argv[4]) : 4000;
    fs::create_directories(out / "jpeg");
    fs::create_directories(out / "raw");
    int count = 0;
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.path().extension() != ".jpg") continue;
        VipsImage* in = vips_image_new_from_file(entry.path().c_str(), nullptr);
        VipsImage* big = nullptr;
        if (!in ||
            vips_resize(in, &big, double(width) / in->Xsize, "vscale", double(height) / in->Ysize, nullptr)) {
            std::fprintf(stderr, "%s: %s\n", entry.path().c_str(), vips_error_buffer());
            return 1;
        }
        const std::string stem = entry.path().stem().string();
        if (vips_image_write_to_file(big, (out / "jpeg" / (stem + ".jpg")).c_str(), "Q", 92, nullptr))
            return 1;
        std::size_t size = 0;
        void* pixels = vips_image_write_to_memory(big, &size);
        velmora::analysis::Image picture(big->Xsize, big->Ysize, 3);
        std::memcpy(picture.data.data(), pixels, std::min(size, picture.data.size()));
        g_free(pixels);
        velmora::test_support::SensorLook look;
        look.black = 512;
        look.white = 16383;
        look.neutral = {0.48, 1, 0.66};
        // XYZ to linear sRGB: the picture's colours come back as they were.
        look.colour_matrix = {3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570};
        look.orientation = ++count % 3 == 0 ? 6 : 1;
        velmora::test_support::write_dng(out / "raw" / (stem + ".dng"), picture, 256, look);
        g_object_unref(in);
        g_object_unref(big);
        std::printf("%s\n", stem.c_str());
    }
    return 0;
}
