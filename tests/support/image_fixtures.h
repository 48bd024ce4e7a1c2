// Images made by the tests themselves: rasters in memory and files written
// with libvips (size, colour, format, EXIF orientation, transparency), plus a
// tiny uncompressed DNG for the RAW path.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "analysis/image.h"

namespace velmora::test_support {

using Rgb = std::array<std::uint8_t, 3>;

// A new empty temporary folder, removed with everything in it at the end of
// the scope.
class TempDir {
public:
    explicit TempDir(const char* prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Every pixel the same colour (3 channels, or 4 with an alpha value).
analysis::Image solid_image(int width, int height, Rgb colour);
analysis::Image solid_image(int width, int height, Rgb colour, std::uint8_t alpha);

// A fixed texture of edges, gradients and noise-like detail; no random numbers.
analysis::Image pattern_image(int width, int height, int channels = 3);

// Fills the rectangle [x0, x1) × [y0, y1) with one colour (alpha untouched).
void fill_rect(analysis::Image& image, int x0, int y0, int x1, int y1, Rgb colour);

enum class Format { jpeg, png, tiff, webp, heif };

struct WriteOptions {
    int orientation = 0;       // EXIF orientation tag, 0 = none
    int quality = 95;          // JPEG / WebP quality
    bool sixteen_bit = false;  // PNG / TIFF samples widened to 16 bits (v × 257)
    bool interlaced = false;   // progressive JPEG, interlaced PNG
};

// Writes 1-, 3- or 4-channel images; the format is independent of the name.
void write_image(const std::filesystem::path& path, const analysis::Image& image, Format format,
                 WriteOptions options = {});

// A 24-bit Windows bitmap of a 3-channel image, written byte by byte (the
// library that reads BMP for the decoder is not used to write it).
void write_bmp(const std::filesystem::path& path, const analysis::Image& image);

// Sets EXIF fields (key → value as text, "Exif.Photo.FNumber" → "28/10") in
// an image file written above, through the metadata library.
void write_exif(const std::filesystem::path& path, const std::map<std::string, std::string>& fields);

// Writes raw bytes (for damaged, empty or non-image files).
void write_bytes(const std::filesystem::path& path, const std::string& bytes);
std::string read_bytes(const std::filesystem::path& path);
// The names of a folder's entries, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);

// A minimal uncompressed DNG holding a 16-bit RGGB mosaic of the given size
// whose every 2 × 2 cell has the same red, green and blue sensor values.
// With a `preview_width` it is laid out as cameras write it: the first IFD a
// small 8-bit RGB preview of that width (NewSubFileType 1), the mosaic in a
// sub-IFD (NewSubFileType 0).
void write_dng(const std::filesystem::path& path, int width, int height, std::uint16_t red,
               std::uint16_t green, std::uint16_t blue, int preview_width = 0);
// How a camera records what its sensor saw: the black and white levels, the
// white balance as shot (the camera's neutral), the matrix from XYZ to the
// camera's colours (row by row) and the EXIF orientation.
struct SensorLook {
    std::uint32_t black = 0;
    std::uint32_t white = 65535;
    std::array<double, 3> neutral = {1, 1, 1};
    std::array<double, 9> colour_matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int orientation = 1;
};

// The same with the mosaic sampled from a 3-channel picture (8-bit values
// spread from black to white, each colour dimmed by the camera's neutral),
// as a camera's sensor would have seen it.
void write_dng(const std::filesystem::path& path, const analysis::Image& picture, int preview_width = 0,
               const SensorLook& look = {});

}  // namespace velmora::test_support
