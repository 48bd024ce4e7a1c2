#include "analysis/raw_develop.h"

#include "analysis/decode_limits.h"
#include "analysis/errors.h"
#include "platform/x86_dispatch.h"

#ifdef VELMORA_HAVE_LIBRAW
#include <libraw/libraw.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velmora::analysis {

namespace fs = std::filesystem;

int raw_shrink(const DevelopedSize& full, int needed_side) {
    if (needed_side <= 0) return 1;
    const int long_side = std::max(full.first, full.second);
    // A quarter only with room to spare: averaged from 4 × 4 sensor cells, it
    // is softer than the full develop until the sample is made from it at
    // half its size or less.
    return long_side / 4 >= 2 * needed_side ? 4 : long_side / 2 >= needed_side ? 2 : 1;
}

#ifdef VELMORA_HAVE_LIBRAW

namespace {

[[noreturn]] void throw_libraw(int code, const fs::path& path) {
    if (code > 0) throw ImageIOError(std::string(std::strerror(code)) + ": " + quoted(path));
    const std::string text =
        "cannot develop the RAW file " + quoted(path) + ": LibRaw: " + LibRaw::strerror(code);
    if (code == LIBRAW_IO_ERROR || code == LIBRAW_DATA_ERROR || code == LIBRAW_INPUT_CLOSED)
        throw ImageIOError(text);
    throw UnidentifiedImageError(text);
}

struct ClearMem {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

// The picture's part of the sensor data; for each corner of its 2 × 2 cells
// (top left, top right, bottom left, bottom right) the colour, its black
// level and its factor; and the camera's colour matrix to sRGB.
struct Mosaic {
    const ushort* data = nullptr;
    std::size_t pitch = 0;
    int rows = 0, cols = 0;
    int colour[4] = {};
    unsigned black[4] = {};
    float scale[4] = {};
    float matrix[3][3] = {};
    const ushort* row(int y) const { return data + y * pitch; }
};

// The largest of one corner's samples along a row of cells, above black.
VELMORA_TARGET_CLONES("avx2", "default")
int corner_maximum(const ushort* line, int count, int black) {
    int largest = 0;
    for (int x = 0; x < count; ++x) largest = std::max(largest, int(line[2 * x]) - black);
    return largest;
}

// One corner's samples along a row of cells, above black and scaled, as
// LibRaw's integer steps make them.
VELMORA_TARGET_CLONES("avx2", "default")
void corner_samples(const ushort* line, int count, int black, float scale, int* out) {
    for (int x = 0; x < count; ++x) {
        const int value = std::max(int(line[2 * x]) - black, 0);
        out[x] = static_cast<int>(std::min(static_cast<float>(value) * scale, 65535.0f));
    }
}

// A row of cells to linear sRGB: the greens averaged, then the matrix.
VELMORA_TARGET_CLONES("avx2", "default")
void cells_to_rgb(const int* const corner[4], const int colour[4], const float matrix[3][3], int count,
                  std::uint16_t* const out[3]) {
    const int *red = nullptr, *blue = nullptr, *green[2] = {};
    for (int k = 0, g = 0; k < 4; ++k)
        (colour[k] == 0 ? red : colour[k] == 2 ? blue : green[g++]) = corner[k];
    for (int x = 0; x < count; ++x) {
        const float r = static_cast<float>(red[x]), g = static_cast<float>((green[0][x] + green[1][x]) >> 1),
                    b = static_cast<float>(blue[x]);
        for (int i = 0; i < 3; ++i) {
            const int value = static_cast<int>(matrix[i][0] * r + matrix[i][1] * g + matrix[i][2] * b);
            out[i][x] = static_cast<std::uint16_t>(std::clamp(value, 0, 0xffff));
        }
    }
}

// The half-size picture of a mosaic, developed one row of cells at a time
// into linear 16-bit sRGB. A cell cut by the picture's edge has zero where
// it has no sample, as in LibRaw's working image.
struct HalfRows {
    HalfRows(const Mosaic& m, int w, int h)
        : mosaic(m),
          width(w),
          height(h),
          corners(4 * static_cast<std::size_t>(w)),
          rgb(3 * static_cast<std::size_t>(w)) {}

    std::array<const std::uint16_t*, 3> develop(int y) {
        const int* corner[4];
        for (int k = 0; k < 4; ++k) {
            int* out = &corners[k * static_cast<std::size_t>(width)];
            corner[k] = out;
            const int row = 2 * y + (k >> 1), first = k & 1;
            const int count = row < mosaic.rows ? std::min(width, (mosaic.cols - first + 1) / 2) : 0;
            if (count > 0)
                corner_samples(mosaic.row(row) + first, count, static_cast<int>(mosaic.black[k]),
                               mosaic.scale[k], out);
            std::fill(out + std::max(count, 0), out + width, 0);
        }
        std::uint16_t* const out[3] = {&rgb[0], &rgb[width], &rgb[2 * static_cast<std::size_t>(width)]};
        cells_to_rgb(corner, mosaic.colour, mosaic.matrix, width, out);
        return {out[0], out[1], out[2]};
    }

    // How many developed samples of each colour fall on each level (in steps
    // of 8): 3 × 0x2000 counts. Counted in two interleaved copies, so that a
    // run of equal levels does not wait on its own count.
    std::vector<int> histogram() {
        std::vector<int> copies(2 * 3 * 0x2000, 0);
        for (int y = 0; y < height; ++y) {
            const auto rgb = develop(y);
            for (int c = 0; c < 3; ++c) {
                int* even = &copies[c * 0x2000];
                int* odd = &copies[(3 + c) * 0x2000];
                int x = 0;
                for (; x + 1 < width; x += 2) {
                    ++even[rgb[c][x] >> 3];
                    ++odd[rgb[c][x + 1] >> 3];
                }
                if (x < width) ++even[rgb[c][x] >> 3];
            }
        }
        std::vector<int> counts(3 * 0x2000, 0);
        for (std::size_t i = 0; i < copies.size(); ++i) counts[i % counts.size()] += copies[i];
        return counts;
    }

    const Mosaic& mosaic;
    const int width, height;
    std::vector<int> corners;
    std::vector<std::uint16_t> rgb;
};

// LibRaw, developing most files at half size itself. LibRaw's own half-size
// develop copies the sensor data into a four-colour working image and passes
// over it five times; for a plain 2 × 2 mosaic the same steps — black
// levels, white point, camera white balance, the two greens averaged,
// the camera's colour matrix to sRGB, the white point found from the
// histogram, the gamma curve, the turn — fit in three passes over the sensor
// data and a small working image, with LibRaw's own numbers and curve.
class Sensor : public LibRaw {
public:
    // Whether the file holds a plain mosaic of 2 × 2 cells (one red, two
    // greens, one blue) under the camera's white balance, which LibRaw's
    // half-size develop would take cell by cell with no other correction.
    // Known from the header.
    bool is_plain_mosaic() {
        const auto& internal = libraw_internal_data.internal_output_params;
        const auto& colour = imgdata.color;
        if (imgdata.idata.filters < 1000 || imgdata.idata.colors != 3 || internal.fuji_width ||
            internal.zero_is_bad || is_phaseone_compressed() || imgdata.sizes.pixel_aspect != 1.0 ||
            colour.as_shot_wb_applied || colour.cam_mul[0] <= 0.00001f || colour.cam_mul[2] <= 0.00001f)
            return false;
        for (const auto& row : colour.white)
            if (std::any_of(std::begin(row), std::end(row), [](ushort v) { return v != 0; })) return false;
        // LibRaw numbers the green beside red 1 and the green beside blue 3.
        std::array<int, 4> seen{};
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 2; ++col) {
                if (FC(row, col) != FC(row & 1, col)) return false;
                if (row < 2) ++seen[FC(row, col)];
            }
        return seen == std::array<int, 4>{1, 1, 1, 1};
    }

    // The half-size develop of a plain mosaic (is_plain_mosaic), unpacked;
    // with `shrink` 2 each 2 × 2 of its pixels averaged into one.
    Image develop_half(int shrink) {
        const auto& sizes = imgdata.sizes;
        const int flip = sizes.flip;
        adjust_bl();  // each colour's black level in cblack[0..3], as LibRaw subtracts it
        Mosaic mosaic;
        mosaic.rows = std::max(0, std::min<int>(sizes.height, sizes.raw_height - sizes.top_margin));
        mosaic.cols = std::max(0, std::min<int>(sizes.width, sizes.raw_width - sizes.left_margin));
        mosaic.pitch = sizes.raw_pitch / 2;
        mosaic.data = imgdata.rawdata.raw_image + sizes.top_margin * mosaic.pitch + sizes.left_margin;
        for (int k = 0; k < 4; ++k) {
            mosaic.colour[k] = FC(k >> 1, k & 1);
            mosaic.black[k] = imgdata.color.cblack[mosaic.colour[k]];
        }
        const std::array<float, 4> balance = white_balance(white_point(mosaic));
        for (int k = 0; k < 4; ++k) mosaic.scale[k] = balance[mosaic.colour[k]];
        const bool raw_colour = libraw_internal_data.internal_output_params.raw_color;
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 3; ++c)
                mosaic.matrix[i][c] = raw_colour ? (i == c) : imgdata.color.rgb_cam[i][c];

        HalfRows rows(mosaic, (sizes.width + 1) >> 1, (sizes.height + 1) >> 1);
        // The white point is where the brightest hundredth of the samples
        // begins, so the picture is developed twice: once for its histogram,
        // once through the curve made from it.
        std::vector<int> histogram = rows.histogram();
        gamma_curve(imgdata.params.gamm[0], imgdata.params.gamm[1], 2,
                    static_cast<int>((bright_white(histogram, rows.width * rows.height) << 3) /
                                     imgdata.params.bright));
        return turned_through_curve(rows, flip, shrink);
    }

private:
    // The white point: LibRaw's, lowered to the brightest sample found when
    // that is not far below it.
    double white_point(const Mosaic& mosaic) {
        int data_maximum = 0;
        for (int y = 0; y < mosaic.rows; ++y)
            for (int first = 0; first < 2 && first < mosaic.cols; ++first)
                data_maximum = std::max(data_maximum,
                                        corner_maximum(mosaic.row(y) + first, (mosaic.cols - first + 1) / 2,
                                                       static_cast<int>(mosaic.black[(y & 1) * 2 + first])));
        double maximum = static_cast<double>(imgdata.color.maximum) - imgdata.color.black;
        libraw_decoder_info_t decoder{};
        get_decoder_info(&decoder);
        float threshold = imgdata.params.adjust_maximum_thr;
        if (!(decoder.decoder_flags & LIBRAW_DECODER_FIXEDMAXC) && threshold > 0.00001f) {
            if (threshold > 0.99999f) threshold = LIBRAW_DEFAULT_ADJUST_MAXIMUM_THRESHOLD;
            if (data_maximum > 0 && data_maximum < maximum && data_maximum > maximum * threshold)
                maximum = data_maximum;
        }
        return maximum;
    }

    // The factor of each colour: the camera's white balance, its smallest
    // multiplier 1, and the white point brought to 65535.
    std::array<float, 4> white_balance(double maximum) const {
        std::array<float, 4> multiplier{};
        std::copy(std::begin(imgdata.color.cam_mul), std::end(imgdata.color.cam_mul), multiplier.begin());
        if (multiplier[1] == 0) multiplier[1] = 1;
        if (multiplier[3] == 0) multiplier[3] = multiplier[1];
        const double smallest = *std::min_element(multiplier.begin(), multiplier.end());
        std::array<float, 4> scale{1, 1, 1, 1};
        if (smallest > 0.00001 && maximum > 0)
            for (int c = 0; c < 4; ++c)
                scale[c] =
                    static_cast<float>(static_cast<float>(multiplier[c] / smallest) * 65535.0 / maximum);
        return scale;
    }

    // The level above which a hundredth (LibRaw's share) of the picture's
    // samples lie, in the histogram's steps of 8, brightest colour first.
    int bright_white(const std::vector<int>& histogram, int pixels) const {
        if ((imgdata.params.highlight & ~2) || imgdata.params.no_auto_bright) return 0x2000;
        const int share = static_cast<int>(pixels * imgdata.params.auto_bright_thr);
        int white = 0;
        for (int c = 0; c < 3; ++c) {
            int level = 0x2000, total = 0;
            while (--level > 32)
                if ((total += histogram[c * 0x2000 + level]) > share) break;
            white = std::max(white, level);
        }
        return white;
    }

    // The picture developed again, through LibRaw's curve to 8 bits, each
    // `shrink` × `shrink` pixels averaged into one (fewer at the edges), and
    // turned by LibRaw's flip code (4 swaps the sides, 2 turns rows over, 1
    // columns).
    Image turned_through_curve(HalfRows& rows, int flip, int shrink) {
        const int width = (rows.width + shrink - 1) / shrink, height = (rows.height + shrink - 1) / shrink;
        Image out((flip & 4) ? height : width, (flip & 4) ? width : height, 3);
        // Where the pixel (x, y) lands, in samples.
        const auto at = [&](int x, int y) -> std::ptrdiff_t {
            if (flip & 2) y = height - 1 - y;
            if (flip & 1) x = width - 1 - x;
            return (flip & 4) ? static_cast<std::ptrdiff_t>(x) * out.width * 3 + y * 3
                              : static_cast<std::ptrdiff_t>(y) * out.width * 3 + x * 3;
        };
        const ushort* curve = imgdata.color.curve;
        std::vector<int> sums(static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < height; ++y) {
            std::fill(sums.begin(), sums.end(), 0);
            const int first_row = y * shrink, last_row = std::min(first_row + shrink, rows.height);
            for (int row = first_row; row < last_row; ++row) {
                const auto rgb = rows.develop(row);
                for (int x = 0; x < rows.width; ++x)
                    for (int c = 0; c < 3; ++c) sums[(x / shrink) * 3 + c] += curve[rgb[c][x]] >> 8;
            }
            std::uint8_t* first = out.data.data() + at(0, y);
            const std::ptrdiff_t step = width > 1 ? at(1, y) - at(0, y) : 3;
            for (int x = 0; x < width; ++x) {
                const int count =
                    (last_row - first_row) * (std::min((x + 1) * shrink, rows.width) - x * shrink);
                for (int c = 0; c < 3; ++c)
                    first[x * step + c] = static_cast<std::uint8_t>((sums[x * 3 + c] + count / 2) / count);
            }
        }
        recycle();
        return out;
    }
};

// LibRaw's own develop, interpolated or at half size.
Image develop_by_libraw(Sensor& raw, const fs::path& path) {
    if (const int code = raw.dcraw_process()) throw_libraw(code, path);
    int code = 0;
    std::unique_ptr<libraw_processed_image_t, ClearMem> developed(raw.dcraw_make_mem_image(&code));
    if (!developed) throw_libraw(code, path);
    const int colors = developed->colors;
    if (developed->type != LIBRAW_IMAGE_BITMAP || developed->bits != 8 || (colors != 1 && colors != 3))
        throw UnidentifiedImageError("LibRaw: unexpected developed image layout: " + quoted(path));
    raw.recycle();  // the working buffers go before the copy is made
    Image out(developed->width, developed->height, 3);
    const std::uint8_t* src = developed->data;
    for (std::size_t i = 0; i < out.pixel_count(); ++i, src += colors)
        for (int c = 0; c < 3; ++c) out.data[i * 3 + c] = src[colors == 3 ? c : 0];
    return out;
}

}  // namespace

Image develop_raw(const fs::path& path, int shrink, MemoryBudget::Ticket& memory) {
    auto raw = std::make_unique<Sensor>();
    // Set before the file is opened: LibRaw sizes a half-size develop then.
    raw->imgdata.params.half_size = shrink > 1 ? 1 : 0;
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.no_auto_bright = 0;
    raw->imgdata.params.output_bps = 8;
    if (const int code = raw->open_file(path.string().c_str())) throw_libraw(code, path);
    const auto& sizes = raw->imgdata.sizes;
    check_pixel_count(std::max(sizes.raw_width, sizes.width), std::max(sizes.raw_height, sizes.height), path);
    // The 16-bit sensor data, then at most: a 4 × 16-bit working image, the
    // developed image and our copy of it.
    const double pixels = static_cast<double>(sizes.width) * sizes.height / (shrink > 1 ? 4 : 1);
    memory = admit_decode((8 << 20) + 2.0 * sizes.raw_width * sizes.raw_height + 14 * pixels, path);
    const bool plain = shrink > 1 && raw->is_plain_mosaic();
    if (const int code = raw->unpack()) throw_libraw(code, path);
    if (plain && raw->imgdata.rawdata.raw_image) return raw->develop_half(shrink / 2);
    return develop_by_libraw(*raw, path);
}

DevelopedSize developed_size(const fs::path& path) {
    const auto raw = std::make_unique<LibRaw>();
    if (const int code = raw->open_file(path.string().c_str())) throw_libraw(code, path);
    raw->adjust_sizes_info_only();
    const auto& sizes = raw->imgdata.sizes;
    if (sizes.iwidth <= 0 || sizes.iheight <= 0)
        throw UnidentifiedImageError("cannot develop the RAW file " + quoted(path) +
                                     ": LibRaw finds no picture in it");
    return {sizes.iwidth, sizes.iheight};
}

#else

DevelopedSize developed_size(const fs::path& path) {
    throw UnidentifiedImageError("cannot read RAW file " + quoted(path) +
                                 ": RAW support requires installing the LibRaw decoder");
}

Image develop_raw(const fs::path& path, int, MemoryBudget::Ticket&) {
    developed_size(path);
    return {};
}

#endif

}  // namespace velmora::analysis
