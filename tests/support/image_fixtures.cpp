/*
 * Makes synthetic pictures in memory and writes them as files for tests. Common formats go through
 * libvips, while BMP and DNG are assembled byte by byte and end in write_bytes. For a DNG,
 * mosaic_ifd turns samples into a sensor strip, write_mosaic_dng adds the camera tags and an
 * optional preview, and TiffIfd::build lays out the file. write_exif edits a file that already
 * exists, so it has to run after the picture is written.
 */
#include "image_fixtures.h"

#include <vips/vips.h>

#include <algorithm>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "analysis/image_library.h"
#include "temp_data_dir.h"

namespace velmora::test_support {

namespace fs = std::filesystem;
using analysis::Image;

TempDir::TempDir(const char* prefix) : path_(make_temp_dir(prefix)) {}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload does not throw on a file that cannot be removed, which matters in a
    // destructor.
    fs::remove_all(path_, ignored);
}

Image solid_image(int width, int height, Rgb colour) {
    Image image(width, height, 3);
    fill_rect(image, 0, 0, width, height, colour);
    return image;
}

Image solid_image(int width, int height, Rgb colour, std::uint8_t alpha) {
    Image image(width, height, 4);
    // Only alpha is set here; fill_rect touches at most the first three channels, so it leaves
    // this value in place.
    for (std::size_t i = 0; i < image.pixel_count(); ++i) image.data[i * 4 + 3] = alpha;
    fill_rect(image, 0, 0, width, height, colour);
    return image;
}

// Depends on nothing but the size and the channel count, so two calls with the same arguments give
// identical pixels. The hash takes in the channel, which keeps the colour channels from being
// copies of each other.
Image pattern_image(int width, int height, int channels) {
    Image image(width, height, channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                // A gradient, a hard-edged checkerboard and a hash for fine detail.
                const unsigned hash = (static_cast<unsigned>(x) * 73856093u) ^
                                      (static_cast<unsigned>(y) * 19349663u) ^
                                      (static_cast<unsigned>(c) * 83492791u);
                const int checker = ((x / 7 + y / 5) % 2) * 90;
                // The sum can reach 127 + 90 + 79 = 296, so the modulo wraps the brightest spots
                // to dark ones: 296 becomes 40.
                const int value = (x * 255 / width + y * 128 / height) / 3 + checker + (hash >> 7) % 80;
                image.row(y)[x * channels + c] = static_cast<std::uint8_t>(value % 256);
            }
    return image;
}

// The box is half-open and is not clipped, so it must lie inside the image. A one-channel image
// takes the colour's first component, and a fourth channel keeps its value.
void fill_rect(Image& image, int x0, int y0, int x1, int y1, Rgb colour) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < std::min(image.channels, 3); ++c)
                image.row(y)[x * image.channels + c] = colour[c];
}

// Each step hands `current` on to the next result, and a failed step throws. Quality counts for
// JPEG, WebP and HEIF only, interlacing for JPEG and PNG only; the other formats ignore them.
void write_image(const fs::path& path, const Image& image, Format format, WriteOptions options) {
    analysis::ensure_image_library();
    VipsImage* current = vips_image_new_from_memory_copy(image.data.data(), image.data.size(), image.width,
                                                         image.height, image.channels, VIPS_FORMAT_UCHAR);
    if (!current) throw std::runtime_error(analysis::image_library_error());
    // Replaces `current` by the result of one operation on it.
    const auto step = [&](auto operation) {
        VipsImage* next = nullptr;
        const int failed = operation(current, &next);
        g_object_unref(current);
        current = next;
        if (failed) throw std::runtime_error(analysis::image_library_error());
    };
    const bool grey = image.channels < 3;
    VipsInterpretation interpretation = grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    if (options.sixteen_bit) {
        // 257 maps the 8-bit range exactly onto 16 bits: 255 × 257 = 65535, and 128 becomes 32896.
        // The result is float, hence the cast that follows.
        step([](VipsImage* in, VipsImage** out) { return vips_linear1(in, out, 257.0, 0.0, nullptr); });
        step([](VipsImage* in, VipsImage** out) { return vips_cast_ushort(in, out, nullptr); });
        interpretation = grey ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_RGB16;
    }
    // Raw memory says nothing of what its bands mean, so the savers have to be told whether this
    // is grey or RGB, and at which depth.
    step([&](VipsImage* in, VipsImage** out) {
        return vips_copy(in, out, "interpretation", interpretation, nullptr);
    });
    // Orientation 0 means that no orientation is written at all.
    if (options.orientation) {
        // libvips writes the orientation into an EXIF block that it is given.
        static constexpr char EMPTY_EXIF[] = "Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0";
        // The - 1 leaves out the terminating zero that the compiler adds to the literal.
        vips_image_set_blob_copy(current, "exif-data", EMPTY_EXIF, sizeof EMPTY_EXIF - 1);
        vips_image_set_int(current, "orientation", options.orientation);
    }
    const std::string name = path.string();
    int failed = 0;
    switch (format) {
        case Format::jpeg:
            failed = vips_jpegsave(current, name.c_str(), "Q", options.quality, "interlace",
                                   options.interlaced, nullptr);
            break;
        case Format::png:
            failed = vips_pngsave(current, name.c_str(), "interlace", options.interlaced, nullptr);
            break;
        case Format::tiff:
            failed = vips_tiffsave(current, name.c_str(), nullptr);
            break;
        case Format::webp:
            failed = vips_webpsave(current, name.c_str(), "Q", options.quality, nullptr);
            break;
        case Format::heif:
            failed = vips_heifsave(current, name.c_str(), "Q", options.quality, "compression",
                                   VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, nullptr);
            break;
    }
    // The image is released before the check, so a failed save does not leak it.
    g_object_unref(current);
    if (failed) throw std::runtime_error(analysis::image_library_error());
}

// Takes three-channel images only: pixels are read at a fixed stride of three bytes.
void write_bmp(const fs::path& path, const Image& image) {
    // Appends the lowest `bytes` bytes of the value, least significant first, as BMP stores its
    // numbers.
    const auto le = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16, a
    // width of 4 needs 12 and gets no padding.
    const std::uint32_t row_size = (static_cast<std::uint32_t>(image.width) * 3 + 3) & ~3u;
    const std::uint32_t pixels_size = row_size * image.height;
    std::string bytes = "BM";
    // The headers take 14 + 40 = 54 bytes, so a 5 × 2 picture makes a file of 54 + 32 = 86 bytes.
    le(bytes, 54 + pixels_size, 4);
    le(bytes, 0, 4);
    le(bytes, 54, 4);  // where the pixels start
    le(bytes, 40, 4);  // BITMAPINFOHEADER
    le(bytes, image.width, 4);
    le(bytes, image.height, 4);  // positive: rows stored bottom-up
    le(bytes, 1, 2);
    le(bytes, 24, 2);
    le(bytes, 0, 4);  // no compression
    le(bytes, pixels_size, 4);
    le(bytes, 2835, 4);
    le(bytes, 2835, 4);
    le(bytes, 0, 4);
    le(bytes, 0, 4);
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* row = image.row(y);
        // BMP stores blue first, hence the channels counted downwards.
        for (int x = 0; x < image.width; ++x)
            for (int c = 2; c >= 0; --c) bytes.push_back(static_cast<char>(row[x * 3 + c]));
        bytes.append(row_size - image.width * 3, '\0');
    }
    write_bytes(path, bytes);
}

void write_exif(const fs::path& path, const std::map<std::string, std::string>& fields) {
    const auto image = Exiv2::ImageFactory::open(path.string());
    // Loads what the file already holds; without this, writeMetadata would replace the existing
    // metadata by the new fields alone.
    image->readMetadata();
    // A key that is already present gets the new value rather than a second entry. Exiv2 parses
    // the text according to the tag's type.
    for (const auto& [key, value] : fields) image->exifData()[key] = value;
    image->writeMetadata();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers opening and
    // writing.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// One IFD of a little-endian TIFF, for exactly what write_dng needs: its
// entries and the one strip of pixels that tag 273 points at.
class TiffIfd {
public:
    // `count` is the number of values, not of bytes, and `value` holds them already encoded in
    // little-endian order. Entries may be added in any order, since build sorts them.
    void entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::vector<std::uint8_t> value) {
        entries_.push_back({tag, type, count, std::move(value)});
    }
    void shorts(std::uint16_t tag, std::vector<std::uint16_t> values) {
        std::vector<std::uint8_t> bytes;
        for (auto v : values) append(bytes, v, 2);
        entry(tag, 3, static_cast<std::uint32_t>(values.size()), bytes);
    }
    void longs(std::uint16_t tag, std::vector<std::uint32_t> values) {
        std::vector<std::uint8_t> bytes;
        for (auto v : values) append(bytes, v, 4);
        entry(tag, 4, static_cast<std::uint32_t>(values.size()), bytes);
    }
    // Takes numerators and denominators in turn, so two numbers make one value. Type 5 is unsigned
    // and type 10 signed; the cast keeps the bit pattern of negative numbers for the latter.
    void rationals(std::uint16_t tag, std::uint16_t type, std::vector<std::int32_t> pairs) {
        std::vector<std::uint8_t> bytes;
        for (auto v : pairs) append(bytes, static_cast<std::uint32_t>(v), 4);
        entry(tag, type, static_cast<std::uint32_t>(pairs.size() / 2), bytes);
    }
    void ascii(std::uint16_t tag, const std::string& text) {
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        // TIFF text ends in a zero byte that is part of the count: "Velmora" has count 8.
        bytes.push_back(0);
        entry(tag, 2, static_cast<std::uint32_t>(bytes.size()), bytes);
    }

    // The strip's bytes exactly as they go into the file; tag 279 must state the same length.
    std::vector<std::uint8_t> pixels;

    // The header, then each IFD with its out-of-line values and its strip.
    // The first IFD is the file's; the others are its sub-IFDs, which tag
    // 330 of the first names. Tags 273 (strip offset) and 330 are filled in.
    static std::string build(std::vector<TiffIfd> ifds) {
        // Offsets have to be known before anything is written, so this first pass only measures
        // and the second one writes. Both must count the same bytes and padding, or the stored
        // offsets point to the wrong places.
        std::vector<std::uint32_t> ifd_at, strip_at;
        std::uint32_t at = 8;
        for (auto& ifd : ifds) {
            // TIFF requires the entries of an IFD in ascending tag order.
            std::sort(ifd.entries_.begin(), ifd.entries_.end(),
                      [](auto& x, auto& y) { return x.tag < y.tag; });
            ifd_at.push_back(at);
            // A two-byte count, 12 bytes per entry and a four-byte link to the next IFD. With
            // three entries at offset 8 the table ends at 50; one out-of-line value of 5 bytes is
            // padded to 6 and puts the strip at 56.
            at += 2 + 12 * static_cast<std::uint32_t>(ifd.entries_.size()) + 4;
            for (const auto& e : ifd.entries_)
                if (e.value.size() > 4) at += static_cast<std::uint32_t>(e.value.size() + e.value.size() % 2);
            strip_at.push_back(at);
            at += static_cast<std::uint32_t>(ifd.pixels.size() + ifd.pixels.size() % 2);
        }
        std::vector<std::uint8_t> out = {'I', 'I', 42, 0};
        // The first IFD follows the eight-byte header directly, matching the start value of `at`.
        append(out, 8, 4);
        for (std::size_t i = 0; i < ifds.size(); ++i) {
            for (auto& e : ifds[i].entries_) {
                // The placeholder was a single long, also four bytes, so patching it after the
                // layout is fixed moves nothing.
                if (e.tag == 273) e.value = le32(strip_at[i]);
                // Points at the second IFD only; at() throws if an IFD with tag 330 is built
                // without one.
                if (e.tag == 330) e.value = le32(ifd_at.at(1));
            }
            ifds[i].write(out, ifd_at[i]);
            out.insert(out.end(), ifds[i].pixels.begin(), ifds[i].pixels.end());
            if (ifds[i].pixels.size() % 2) out.push_back(0);
        }
        return std::string(out.begin(), out.end());
    }

private:
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count;
        std::vector<std::uint8_t> value;
    };
    static void append(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    static std::vector<std::uint8_t> le32(std::uint32_t value) {
        std::vector<std::uint8_t> bytes;
        append(bytes, value, 4);
        return bytes;
    }
    // The IFD at `at` (where `out` ends), then its out-of-line values.
    void write(std::vector<std::uint8_t>& out, std::uint32_t at) const {
        // Out-of-line values start right behind the entry table and its closing link; the layout
        // pass in build assumes the same place.
        std::uint32_t extra_at = at + 2 + 12 * static_cast<std::uint32_t>(entries_.size()) + 4;
        std::vector<std::uint8_t> extra;
        append(out, entries_.size(), 2);
        for (const auto& e : entries_) {
            append(out, e.tag, 2);
            append(out, e.type, 2);
            append(out, e.count, 4);
            if (e.value.size() > 4) {
                // The offset is taken before the value is added, so it names the value's first
                // byte.
                append(out, extra_at + static_cast<std::uint32_t>(extra.size()), 4);
                extra.insert(extra.end(), e.value.begin(), e.value.end());
                if (e.value.size() % 2) extra.push_back(0);  // values start at even offsets
            } else {
                std::vector<std::uint8_t> inline_value = e.value;
                // Values of up to four bytes sit in the entry itself, left-aligned and padded with
                // zeros: the short 16 is stored as 16, 0, 0, 0.
                inline_value.resize(4, 0);
                out.insert(out.end(), inline_value.begin(), inline_value.end());
            }
        }
        append(out, 0, 4);  // no next IFD
        out.insert(out.end(), extra.begin(), extra.end());
    }

    std::vector<Entry> entries_;
};

// The IFD of a 16-bit RGGB mosaic whose sample at (x, y) is `sensor(x, y, c)`
// for the filter colour c there (0 red, 1 green, 2 blue).
template <typename Sensor>
TiffIfd mosaic_ifd(int width, int height, Sensor sensor, const SensorLook& look = {}) {
    TiffIfd ifd;
    ifd.pixels.reserve(static_cast<std::size_t>(width) * height * 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Even rows alternate red and green, odd rows green and blue. This must agree with the
            // pattern in tag 33422 below, or a reader would take the samples for the wrong
            // colours.
            const int colour = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
            const std::uint16_t v = sensor(x, y, colour);
            // Low byte first, to match the "II" byte order in the header.
            ifd.pixels.push_back(static_cast<std::uint8_t>(v & 0xff));
            ifd.pixels.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    ifd.longs(254, {0});  // full-resolution image
    ifd.longs(256, {w});
    ifd.longs(257, {h});
    ifd.shorts(258, {16});
    ifd.shorts(259, {1});      // uncompressed
    ifd.shorts(262, {32803});  // colour filter array
    ifd.longs(273, {0});       // strip offset, filled in by build
    ifd.shorts(277, {1});
    ifd.longs(278, {h});
    // Two bytes per sample, which equals the size of `pixels`.
    ifd.longs(279, {w * h * 2});
    ifd.shorts(284, {1});
    ifd.shorts(33421, {2, 2});
    ifd.entry(33422, 1, 4, {0, 1, 1, 2});  // RGGB
    ifd.longs(50714, {look.black});        // black level
    ifd.longs(50717, {look.white});        // white level
    return ifd;
}

// What a DNG says of itself in its first IFD.
void add_dng_tags(TiffIfd& ifd, const SensorLook& look) {
    ifd.ascii(271, "Velmora");
    ifd.ascii(272, "Test Sensor");
    ifd.shorts(274, {static_cast<std::uint16_t>(look.orientation)});
    ifd.entry(50706, 1, 4, {1, 4, 0, 0});  // DNG version 1.4
    ifd.ascii(50708, "Velmora Test Sensor");
    std::vector<std::int32_t> matrix, neutral;
    for (const double v : look.colour_matrix)
        matrix.insert(matrix.end(), {static_cast<std::int32_t>(v * 10000), 10000});
    for (const double v : look.neutral)
        neutral.insert(neutral.end(), {static_cast<std::int32_t>(v * 10000), 10000});
    ifd.rationals(50721, 10, matrix);  // colour matrix, XYZ to camera
    ifd.rationals(50728, 5, neutral);  // as-shot neutral
    ifd.shorts(50778, {21});           // D65
}

// A mid-grey 8-bit RGB picture of the given size, marked as a preview.
TiffIfd preview_ifd(int width, int height) {
    TiffIfd ifd;
    ifd.pixels.assign(static_cast<std::size_t>(width) * height * 3, 128);
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    ifd.longs(254, {1});  // a reduced-resolution copy
    ifd.longs(256, {w});
    ifd.longs(257, {h});
    ifd.shorts(258, {8, 8, 8});
    ifd.shorts(259, {1});
    ifd.shorts(262, {2});  // RGB
    ifd.longs(273, {0});
    ifd.shorts(277, {3});
    ifd.longs(278, {h});
    ifd.longs(279, {w * h * 3});
    ifd.shorts(284, {1});
    // Because of this entry, build needs the mosaic as the second IFD.
    ifd.longs(330, {0});  // the sub-IFD with the sensor data, filled in by build
    return ifd;
}

}  // namespace

namespace {

void write_mosaic_dng(const fs::path& path, TiffIfd mosaic, int width, int height, int preview_width,
                      const SensorLook& look = {}) {
    // Without a preview the mosaic is itself the first IFD and carries the camera tags.
    if (preview_width <= 0) {
        add_dng_tags(mosaic, look);
        write_bytes(path, TiffIfd::build({mosaic}));
        return;
    }
    // The preview keeps the mosaic's proportions: 150 wide for a 600 × 400 mosaic gives a height
    // of 100. The minimum of 1 keeps a very wide mosaic from getting an empty preview.
    TiffIfd preview = preview_ifd(preview_width, std::max(1, preview_width * height / width));
    add_dng_tags(preview, look);
    // The order matters: the first IFD is the one the header points at, and tag 330 links to the
    // second.
    write_bytes(path, TiffIfd::build({preview, mosaic}));
}

}  // namespace

void write_dng(const fs::path& path, int width, int height, std::uint16_t red, std::uint16_t green,
               std::uint16_t blue, int preview_width) {
    // Indexed by filter colour, so the whole sensor sees one flat colour whatever the position.
    const std::uint16_t values[] = {red, green, blue};
    write_mosaic_dng(path, mosaic_ifd(width, height, [&](int, int, int c) { return values[c]; }), width,
                     height, preview_width);
}

void write_dng(const fs::path& path, const analysis::Image& picture, int preview_width,
               const SensorLook& look) {
    // A white surface reaches the white level in the colour the camera's
    // neutral is brightest in; the others see it dimmer, by their neutral.
    const double range = static_cast<double>(look.white) - look.black;
    const double brightest = *std::max_element(look.neutral.begin(), look.neutral.end());
    // Each sample keeps only the channel its filter lets through. With black 1000, white 16000 and
    // neutral 0.5, 1, 0.75, a white pixel gives 8500 in red, 16000 in green and 12250 in blue; a
    // black pixel gives 1000 in each.
    const auto sensor = [&](int x, int y, int c) {
        return static_cast<std::uint16_t>(look.black + picture.row(y)[x * picture.channels + c] * range /
                                                           255.0 * look.neutral[c] / brightest);
    };
    write_mosaic_dng(path, mosaic_ifd(picture.width, picture.height, sensor, look), picture.width,
                     picture.height, preview_width, look);
}

}  // namespace velmora::test_support
