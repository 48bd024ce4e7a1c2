/*
 * Builds the burst with libvips: the source photo is decoded and cropped once, then each entry of
 * FRAMES is derived from that crop by blur, smear and contrast and saved as JPEG. Picture carries
 * the libvips reference through these steps and turns a failed one into an exception. The
 * in-memory helpers use the same crop and the same blur, so their results are comparable with the
 * files.
 */
#include "focus_fixtures.h"

#include <vips/vips.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "analysis/image_library.h"
#include "image_fixtures.h"

namespace velmora::test_support {

namespace fs = std::filesystem;

namespace {

// A 12-megapixel crop (3:2) about the elephants' heads.
constexpr int CROP_X = 692, CROP_Y = 170, CROP_WIDTH = 4256, CROP_HEIGHT = 2832;

struct Miss {
    const char* name;
    double sigma;     // Gaussian defocus; 0 for none
    int smear;        // length of a horizontal motion smear; 0 for none
    double contrast;  // about mid grey
};

// The order here is the order of FocusBurst::soft. An entry with neither sigma nor smear is taken
// as the sharp frame, so there must be exactly one.
constexpr Miss FRAMES[] = {
    {"burst_1_sharp.jpg", 0, 0, 1.0},        {"burst_2_defocus_1.5.jpg", 1.5, 0, 1.05},
    {"burst_3_defocus_2.jpg", 2.0, 0, 1.08}, {"burst_4_defocus_3.jpg", 3.0, 0, 1.1},
    {"burst_5_smear_7.jpg", 0, 7, 1.08},
};

// Owns one libvips image; each step replaces it by the result of an operation.
class Picture {
public:
    explicit Picture(VipsImage* image) : image_(image) {
        if (!image_) throw std::runtime_error(analysis::image_library_error());
    }
    // Shares the pixels by taking another reference. Steps on the copy swap its own pointer and
    // leave the original's image alone.
    Picture(const Picture& other) : image_(other.image_) { g_object_ref(image_); }
    Picture& operator=(const Picture&) = delete;
    ~Picture() { g_object_unref(image_); }

    template <typename Operation>
    Picture& step(Operation operation) {
        VipsImage* next = nullptr;
        const int failed = operation(image_, &next);
        // The result of a libvips operation holds its own reference to its input, so ours can go
        // even though the pixels may not be computed yet.
        g_object_unref(image_);
        image_ = next;
        if (failed) throw std::runtime_error(analysis::image_library_error());
        return *this;
    }
    VipsImage* get() const { return image_; }

private:
    VipsImage* image_;
};

// The burst's crop, decoded once per process.
const Picture& sharp_crop() {
    static const Picture crop = [] {
        analysis::ensure_image_library();
        Picture picture(vips_image_new_from_file(focus_burst_source().c_str(), nullptr));
        picture.step([](VipsImage* in, VipsImage** out) {
            return vips_crop(in, out, CROP_X, CROP_Y, CROP_WIDTH, CROP_HEIGHT, nullptr);
        });
        // libvips evaluates lazily; without this copy into memory, each frame made from the crop
        // would decode the source file again.
        picture.step([](VipsImage* in, VipsImage** out) {
            *out = vips_image_copy_memory(in);
            return *out ? 0 : -1;
        });
        return picture;
    }();
    return crop;
}

void defocus(Picture& frame, double sigma) {
    frame.step([&](VipsImage* in, VipsImage** out) {
        // The mask is cut where the Gaussian falls below 0.005 of its peak, about 4.9 pixels out
        // for sigma 1.5, so the tails still count.
        return vips_gaussblur(in, out, sigma, "min_ampl", 0.005, "precision", VIPS_PRECISION_FLOAT, nullptr);
    });
}

void write_frame(const Picture& sharp, const Miss& miss, const fs::path& file) {
    Picture frame(sharp);
    // Working in float keeps fractions and out-of-range values between the steps; rounding to 8
    // bits after each one would add steps of its own to the soft frames.
    frame.step([](VipsImage* in, VipsImage** out) { return vips_cast_float(in, out, nullptr); });
    if (miss.sigma > 0) defocus(frame, miss.sigma);
    if (miss.smear > 0) {
        // A row of ones divided by its scale: with smear 7 each pixel becomes the mean of 7
        // horizontal neighbours, and overall brightness stays the same.
        Picture line(vips_image_new_matrix(miss.smear, 1));
        for (int x = 0; x < miss.smear; ++x) *VIPS_MATRIX(line.get(), x, 0) = 1;
        vips_image_set_double(line.get(), "scale", miss.smear);
        frame.step([&](VipsImage* in, VipsImage** out) {
            return vips_conv(in, out, line.get(), "precision", VIPS_PRECISION_FLOAT, nullptr);
        });
    }
    if (miss.contrast != 1)
        frame.step([&](VipsImage* in, VipsImage** out) {
            // The offset pins mid grey: at contrast 1.1 it is -12.8, so 128 stays 128 while 228
            // becomes 238.
            return vips_linear1(in, out, miss.contrast, 128 * (1 - miss.contrast), nullptr);
        });
    frame.step([](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); });
    if (vips_jpegsave(frame.get(), file.c_str(), "Q", 92, nullptr))
        throw std::runtime_error(analysis::image_library_error());
}

// Expects 8-bit samples, as Image holds one byte per sample; callers cast back from float first.
analysis::Image pixels_of(const Picture& picture) {
    analysis::Image image(vips_image_get_width(picture.get()), vips_image_get_height(picture.get()),
                          vips_image_get_bands(picture.get()));
    std::size_t size = 0;
    void* pixels = vips_image_write_to_memory(picture.get(), &size);
    if (!pixels) throw std::runtime_error(analysis::image_library_error());
    std::memcpy(image.data.data(), pixels, std::min(size, image.data.size()));
    // libvips allocates this buffer with GLib, so it must be released with g_free.
    g_free(pixels);
    return image;
}

}  // namespace

fs::path focus_burst_source() { return "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg"; }

FocusBurst write_focus_burst(const fs::path& folder) {
    static const TempDir made("velmora-focus-burst");
    // The static's initializer runs once per process. If a frame fails to write, the exception
    // leaves it uninitialized and the next call tries again. `made` is static too, so the frames
    // outlive this call.
    static const bool written = [] {
        for (const Miss& miss : FRAMES) write_frame(sharp_crop(), miss, made / miss.name);
        return true;
    }();
    (void)written;
    FocusBurst burst;
    for (const Miss& miss : FRAMES) {
        // Each caller gets its own files and may alter them; overwriting lets a folder be filled
        // twice.
        fs::copy_file(made / miss.name, folder / miss.name, fs::copy_options::overwrite_existing);
        if (miss.sigma > 0 || miss.smear > 0)
            burst.soft.emplace_back(miss.name);
        else
            burst.sharp = miss.name;
    }
    return burst;
}

analysis::Image sharp_picture(int width, int height) {
    Picture middle(sharp_crop());
    middle.step([&](VipsImage* in, VipsImage** out) {
        // Centred in the crop: a 256 × 256 picture starts at (2000, 1288). A size beyond the crop
        // makes vips_crop fail, and step throws.
        return vips_crop(in, out, (CROP_WIDTH - width) / 2, (CROP_HEIGHT - height) / 2, width, height,
                         nullptr);
    });
    return pixels_of(middle);
}

analysis::Image defocused(const analysis::Image& picture, double sigma) {
    analysis::ensure_image_library();
    Picture frame(vips_image_new_from_memory_copy(picture.data.data(), picture.data.size(), picture.width,
                                                  picture.height, picture.channels, VIPS_FORMAT_UCHAR));
    frame.step([](VipsImage* in, VipsImage** out) { return vips_cast_float(in, out, nullptr); });
    defocus(frame, sigma);
    frame.step([](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); });
    return pixels_of(frame);
}

}  // namespace velmora::test_support
