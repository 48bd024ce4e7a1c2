#include "analysis/preview.h"

#include <vips/vips.h>

#include "analysis/decode.h"
#include "analysis/errors.h"
#include "analysis/extensions.h"
#include "analysis/image_library.h"

#ifdef VELMORA_HAVE_LIBRAW
#include <libraw/libraw.h>
#endif

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace velmora::analysis {

namespace fs = std::filesystem;

namespace {

using VipsPtr = std::unique_ptr<VipsImage, VipsUnref>;

// An embedded RAW preview this much smaller than asked for still counts as
// large enough: cameras store them a few rows short of the sensor's size.
constexpr double EMBEDDED_SLACK = 0.9;

template <typename Operation>
VipsPtr run(Operation operation) {
    VipsImage* out = nullptr;
    if (operation(&out) != 0) throw UnidentifiedImageError(image_library_error());
    return VipsPtr(out);
}

// Upright 8-bit RGB, alpha dropped, copied out of libvips.
Image to_rgb_image(VipsPtr image) {
    image = run(
        [&](VipsImage** o) { return vips_colourspace(image.get(), o, VIPS_INTERPRETATION_sRGB, nullptr); });
    if (vips_image_get_bands(image.get()) > 3)
        image = run([&](VipsImage** o) { return vips_extract_band(image.get(), o, 0, "n", 3, nullptr); });
    image = run([&](VipsImage** o) { return vips_cast_uchar(image.get(), o, nullptr); });
    // Written straight into the raster's own memory: no second 72 MB buffer.
    Image out(vips_image_get_width(image.get()), vips_image_get_height(image.get()), 3);
    const VipsPtr target(vips_image_new_from_memory(out.data.data(), out.data.size(), out.width, out.height,
                                                    3, VIPS_FORMAT_UCHAR));
    if (!target || vips_image_write(image.get(), target.get()) != 0)
        throw ImageIOError(image_library_error());
    return out;
}

// Shrinks a decoded raster to the bound (a full decode that must still fit).
Image shrink(Image image, int max_side) {
    if (max_side <= 0 || std::max(image.width, image.height) <= max_side) return image;
    VipsPtr wrapped(vips_image_new_from_memory(image.data.data(), image.data.size(), image.width,
                                               image.height, 3, VIPS_FORMAT_UCHAR));
    if (!wrapped) throw UnidentifiedImageError(image_library_error());
    return to_rgb_image(run([&](VipsImage** o) {
        return vips_thumbnail_image(wrapped.get(), o, max_side, "height", max_side, "size", VIPS_SIZE_DOWN,
                                    nullptr);
    }));
}

#ifdef VELMORA_HAVE_LIBRAW

// Turns by LibRaw's flip code when the preview carries no orientation tag.
VipsPtr apply_flip(VipsPtr image, int flip) {
    if (vips_image_get_typeof(image.get(), VIPS_META_ORIENTATION)) return image;
    const VipsAngle angle = flip == 3   ? VIPS_ANGLE_D180
                            : flip == 5 ? VIPS_ANGLE_D270
                            : flip == 6 ? VIPS_ANGLE_D90
                                        : VIPS_ANGLE_D0;
    if (angle == VIPS_ANGLE_D0) return image;
    return run([&](VipsImage** o) { return vips_rot(image.get(), o, angle, nullptr); });
}

struct ClearMem {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

// The camera's own JPEG preview when its long side reaches the bound (the
// sensor's long side for a full-size request); nothing otherwise.
std::optional<Image> embedded_preview(const fs::path& path, int max_side) {
    auto raw = std::make_unique<LibRaw>();
    if (raw->open_file(path.string().c_str()) || raw->unpack_thumb()) return std::nullopt;
    const auto& thumb = raw->imgdata.thumbnail;
    const auto& sizes = raw->imgdata.sizes;
    const int wanted = max_side > 0 ? max_side : std::max(sizes.width, sizes.height);
    if (thumb.tformat != LIBRAW_THUMBNAIL_JPEG ||
        std::max(thumb.twidth, thumb.theight) < wanted * EMBEDDED_SLACK)
        return std::nullopt;
    int code = 0;
    std::unique_ptr<libraw_processed_image_t, ClearMem> jpeg(raw->dcraw_make_mem_thumb(&code));
    if (!jpeg) return std::nullopt;
    VipsImage* loaded = nullptr;
    if (vips_jpegload_buffer(jpeg->data, jpeg->data_size, &loaded, nullptr)) {
        vips_error_clear();
        return std::nullopt;
    }
    VipsPtr image = apply_flip(VipsPtr(loaded), sizes.flip);
    image = run([&](VipsImage** o) { return vips_autorot(image.get(), o, nullptr); });
    // Materialise while the buffer it reads from is alive.
    return shrink(to_rgb_image(std::move(image)), max_side);
}

#else

std::optional<Image> embedded_preview(const fs::path&, int) { return std::nullopt; }

#endif

}  // namespace

Image decode_preview(const fs::path& path, int max_side) {
    ensure_image_library();
    if (is_raw_ext(lower_ext(path.filename().string()))) {
        if (auto embedded = embedded_preview(path, max_side)) return std::move(*embedded);
        // A picture fitted to the screen needs no full develop when half
        // the size still covers it; 100 % (no limit) gets the full one.
        return shrink(SourceImage(path, std::max(max_side, 0)).to_image(), max_side);
    }
    if (max_side <= 0) return open_source_image(path);
    // The analysis' refusal of oversized images, from the header alone.
    VipsPtr header(vips_image_new_from_file(path.c_str(), nullptr));
    if (!header) throw UnidentifiedImageError(image_library_error());
    if (std::int64_t(vips_image_get_width(header.get())) * vips_image_get_height(header.get()) >
        MAX_IMAGE_PIXELS)
        throw UnidentifiedImageError("image '" + path.string() + "' is too large to show");
    // Shrink-on-load decodes a JPEG at a fraction of its size; orientation
    // is applied by the thumbnailer.
    return to_rgb_image(run([&](VipsImage** o) {
        return vips_thumbnail(path.c_str(), o, max_side, "height", max_side, "size", VIPS_SIZE_DOWN, nullptr);
    }));
}

}  // namespace velmora::analysis
