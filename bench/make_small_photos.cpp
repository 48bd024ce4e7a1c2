// Writes COUNT small JPEGs (IMG000001.jpg ...) into FOLDER, each drawn from
// its own number: a two-colour gradient in some direction under a few
// coloured boxes and discs, with a little noise. So every file has its own
// bytes (its own fingerprint) and, nearly always, its own perceptual hash,
// as a folder of real photos would. Files already there are kept, so an
// interrupted run can be resumed; each file is written as ".part" (which no
// scan takes) and renamed into place once whole.
// bench/scan_100k_benchmark.sh builds and runs it.
//
//   build/bin/make_small_photos FOLDER COUNT [WIDTH HEIGHT]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace fs = std::filesystem;

namespace {

struct Colour {
    int r, g, b;
};

unsigned char clamp(int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

std::vector<unsigned char> draw(unsigned seed, int width, int height) {
    std::mt19937 rng(seed);
    const auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto colour = [&] { return Colour{uniform(0, 255), uniform(0, 255), uniform(0, 255)}; };

    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    const Colour from = colour(), to = colour();
    const double angle = uniform(0, 359) * M_PI / 180;
    const double dx = std::cos(angle), dy = std::sin(angle);
    const double span = std::abs(dx) * width + std::abs(dy) * height;
    const double base = std::min(0.0, dx * width) + std::min(0.0, dy * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double t = (dx * x + dy * y - base) / span;
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = clamp(static_cast<int>(from.r + t * (to.r - from.r)));
            p[1] = clamp(static_cast<int>(from.g + t * (to.g - from.g)));
            p[2] = clamp(static_cast<int>(from.b + t * (to.b - from.b)));
        }
    const int shapes = uniform(3, 8);
    for (int s = 0; s < shapes; ++s) {
        const Colour c = colour();
        const int cx = uniform(0, width - 1), cy = uniform(0, height - 1);
        const int rx = uniform(width / 20, width / 3), ry = uniform(height / 20, height / 3);
        const bool disc = uniform(0, 1);
        for (int y = std::max(0, cy - ry); y < std::min(height, cy + ry); ++y)
            for (int x = std::max(0, cx - rx); x < std::min(width, cx + rx); ++x) {
                const double u = double(x - cx) / rx, v = double(y - cy) / ry;
                if (disc && u * u + v * v > 1) continue;
                unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
                p[0] = static_cast<unsigned char>(c.r);
                p[1] = static_cast<unsigned char>(c.g);
                p[2] = static_cast<unsigned char>(c.b);
            }
    }
    for (auto& v : rgb) v = clamp(v + uniform(-6, 6));
    return rgb;
}

bool write_jpeg(const fs::path& file, const std::vector<unsigned char>& rgb, int width, int height) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 88, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<unsigned char*>(&rgb[static_cast<std::size_t>(cinfo.next_scanline) * width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    const int count = std::atoi(argv[2]);
    const int width = argc == 5 ? std::atoi(argv[3]) : 320;
    const int height = argc == 5 ? std::atoi(argv[4]) : 240;
    if (count < 0 || width < 16 || height < 16) {
        std::fprintf(stderr, "bad count or size\n");
        return 2;
    }
    fs::create_directories(folder);
    const fs::path part = folder / ".part";
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG%06d.jpg", i);
        const fs::path file = folder / name;
        if (fs::exists(file)) continue;
        if (!write_jpeg(part, draw(static_cast<unsigned>(i), width, height), width, height)) {
            std::perror(part.c_str());
            return 1;
        }
        fs::rename(part, file);
    }
    return 0;
}
