/*
 * Opens a picture by one of three routes, a direct JPEG reader, a libvips pipeline or LibRaw, and
 * delivers it as 8-bit RGB rows or as one raster. The SourceImage constructor picks the route and
 * keeps the result in direct_, vips_ or decoded_; read_rows and to_image later act on whichever is
 * set. On the libvips route little more than the header is read at opening, so damaged pixels can
 * surface as late as the first read. Files with a RAW extension skip the direct reader and are
 * decoded whole in the constructor, because a late libvips failure must still be able to switch to
 * LibRaw.
 */
#include "decode.h"

#include <vips/vips.h>

#include "errors.h"
#include "extensions.h"
#include "image_library.h"
#include "jpeg_direct.h"

#ifdef VELMORA_HAVE_LIBRAW
#include <libraw/libraw.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace velmora::scanner {

namespace fs = std::filesystem;

void VipsUnref::operator()(VipsImage* image) const { g_object_unref(image); }

namespace {

using VipsPtr = std::unique_ptr<VipsImage, VipsUnref>;

// Runs one libvips operation that writes its result to `out`; a failure
// throws Failure with libvips' text.
template <typename Failure, typename Operation>
VipsPtr run(Operation operation) {
    VipsImage* out = nullptr;
    // Reading the error text also clears libvips' buffer, so the next failure does not repeat this
    // one.
    if (operation(&out) != 0) throw Failure(image_library_error());
    // The result holds its own references to its inputs, so callers may release or overwrite the
    // input pointer while the pipeline is still unevaluated.
    return VipsPtr(out);
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The parameters are 64-bit so that the product cannot wrap: 60000x60000 is 3.6 billion, beyond a
// 32-bit int. A count equal to the limit passes; 13377x13377 (178,944,129) is accepted and
// 13378x13378 (178,970,884) is refused.
void check_pixel_count(std::int64_t width, std::int64_t height, const fs::path& path) {
    if (width * height > MAX_IMAGE_PIXELS)
        throw UnidentifiedImageError("image " + quoted(path) + " has " + std::to_string(width * height) +
                                     " pixels (" + std::to_string(width) + "x" + std::to_string(height) +
                                     "), more than the limit of " + std::to_string(MAX_IMAGE_PIXELS) +
                                     "; refused as a possible decompression bomb");
}

// Naive CMYK to RGB: each colour scaled by the remaining black, no profile.
VipsPtr cmyk_to_rgb(VipsImage* cmyk) {
    // Inverting turns ink amounts into light, which makes a plain product work. With C=55 and
    // K=155 the inverted values are 200 and 100, and 200*100/255 gives a red of about 78. The
    // input must already be 8-bit, since 255 is taken as full scale.
    VipsPtr inverted =
        run<UnidentifiedImageError>([&](VipsImage** o) { return vips_invert(cmyk, o, nullptr); });
    VipsPtr cmy = run<UnidentifiedImageError>(
        [&](VipsImage** o) { return vips_extract_band(inverted.get(), o, 0, "n", 3, nullptr); });
    VipsPtr k = run<UnidentifiedImageError>(
        [&](VipsImage** o) { return vips_extract_band(inverted.get(), o, 3, nullptr); });
    // The single-band k is applied to all three colour bands. The product of two 8-bit images is
    // held in 16 bits, so 255*255 does not overflow before the division.
    VipsPtr product = run<UnidentifiedImageError>(
        [&](VipsImage** o) { return vips_multiply(cmy.get(), k.get(), o, nullptr); });
    return run<UnidentifiedImageError>([&](VipsImage** o) {
        return vips_linear1(product.get(), o, 1.0 / 255.0, 0.0, "uchar", TRUE, nullptr);
    });
}

// In these spaces the bands are coordinates such as lightness or hue, not red, green and blue, so
// they need a real conversion before samples are cut to 8 bits.
bool is_colorimetric(VipsInterpretation interpretation) {
    switch (interpretation) {
        case VIPS_INTERPRETATION_LAB:
        case VIPS_INTERPRETATION_LABQ:
        case VIPS_INTERPRETATION_LABS:
        case VIPS_INTERPRETATION_LCH:
        case VIPS_INTERPRETATION_CMC:
        case VIPS_INTERPRETATION_XYZ:
        case VIPS_INTERPRETATION_YXY:
        case VIPS_INTERPRETATION_scRGB:
        case VIPS_INTERPRETATION_HSV:
            return true;
        default:
            return false;
    }
}

// Any decoded image to 3-band 8-bit RGB: alpha dropped without blending,
// 16-bit samples scaled down, grey replicated, no colour profile applied.
VipsPtr to_rgb8(VipsPtr image) {
    if (vips_image_hasalpha(image.get())) {
        // Alpha is the last band, so keeping the first bands-1 removes it: RGBA keeps 3, grey with
        // alpha keeps 1.
        const int bands = vips_image_get_bands(image.get()) - 1;
        image = run<UnidentifiedImageError>(
            [&](VipsImage** o) { return vips_extract_band(image.get(), o, 0, "n", bands, nullptr); });
    }
    // Taken before the conversions below, because the CMYK test further down still needs to know
    // what the bands meant.
    const VipsInterpretation interpretation = vips_image_guess_interpretation(image.get());
    if (is_colorimetric(interpretation)) {
        image = run<UnidentifiedImageError>([&](VipsImage** o) {
            return vips_colourspace(image.get(), o, VIPS_INTERPRETATION_sRGB, nullptr);
        });
    }
    // The shift must precede the cast, which clips instead of scaling: 32768 becomes 128 here, but
    // would become 255 if cast directly.
    if (vips_image_get_format(image.get()) == VIPS_FORMAT_USHORT) {
        image = run<UnidentifiedImageError>(
            [&](VipsImage** o) { return vips_rshift_const1(image.get(), o, 8, nullptr); });
    }
    if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR) {
        image = run<UnidentifiedImageError>(
            [&](VipsImage** o) { return vips_cast_uchar(image.get(), o, nullptr); });
    }
    const int bands = vips_image_get_bands(image.get());
    // Placed after the cast because cmyk_to_rgb counts on 8-bit samples, and before the band
    // trimming, which would discard the black band.
    if (interpretation == VIPS_INTERPRETATION_CMYK && bands >= 4) return cmyk_to_rgb(image.get());
    if (bands < 3) {
        image = run<UnidentifiedImageError>([&](VipsImage** o) {
            VipsImage* grey = nullptr;
            if (vips_extract_band(image.get(), &grey, 0, nullptr)) return -1;
            VipsImage* copies[] = {grey, grey, grey};
            const int result = vips_bandjoin(copies, o, 3, nullptr);
            // The join takes its own reference to grey, so this one is dropped whether the join
            // succeeded or not.
            g_object_unref(grey);
            return result;
        });
    } else if (bands > 3) {
        image = run<UnidentifiedImageError>(
            [&](VipsImage** o) { return vips_extract_band(image.get(), o, 0, "n", 3, nullptr); });
    }
    return image;
}

// The file as a lazy libvips pipeline of upright 8-bit RGB; only the header
// has been read.
VipsPtr open_with_vips(const fs::path& path) {
    const std::string filename = path.string();
    // An unreadable file is an I/O failure with the system's text, not an
    // unrecognised format.
    if (std::FILE* file = std::fopen(filename.c_str(), "rb")) {
        std::fclose(file);
    } else {
        throw ImageIOError(std::string(std::strerror(errno)) + ": " + quoted(path));
    }
    const char* loader = vips_foreign_find_load(filename.c_str());
    if (!loader) {
        // The exception carries its own message; text left in the buffer would show up in a later,
        // unrelated failure.
        vips_error_clear();
        throw UnidentifiedImageError("cannot identify image file " + quoted(path));
    }
    // Sequential access streams the file; fail_on makes damaged or truncated
    // data an error instead of silently filled-in pixels.
    VipsPtr image = run<UnidentifiedImageError>([&](VipsImage** o) {
        return vips_call(loader, filename.c_str(), o, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                         VIPS_FAIL_ON_ERROR, nullptr);
    });
    // Camera sensor data in a TIFF-structured RAW file (a colour filter
    // mosaic, linear raw) comes back as untyped bands: not a picture.
    if (std::string_view(loader) == "VipsForeignLoadTiffFile" &&
        vips_image_get_interpretation(image.get()) == VIPS_INTERPRETATION_MULTIBAND)
        throw UnidentifiedImageError("cannot identify image file " + quoted(path) +
                                     ": it holds camera sensor data, not a picture");
    // Uses the header's dimensions, so an oversized image is refused before the copy below could
    // decode it into memory.
    check_pixel_count(vips_image_get_width(image.get()), vips_image_get_height(image.get()), path);
    image = to_rgb8(std::move(image));
    // A file without an orientation tag reports 1 and stays a streamed pipeline; the others are
    // held in memory whole.
    if (vips_image_get_orientation(image.get()) != 1) {
        // Turning needs random access, so the pixels are decoded first.
        image = run<ImageIOError>([&](VipsImage** o) {
            *o = vips_image_copy_memory(image.get());
            // Turns a null image into the non-zero status that run expects. The pixels are decoded
            // in this step, so a failure means damaged data and is thrown as ImageIOError.
            return *o ? 0 : -1;
        });
        image = run<ImageIOError>([&](VipsImage** o) { return vips_autorot(image.get(), o, nullptr); });
    }
    return image;
}

// Carries the sink through libvips' untyped pointer and brings its exception back, since a C++
// exception must not unwind through C frames.
struct SinkTarget {
    const SourceImage::RowSink* sink;
    std::exception_ptr failure;
};

// Called by libvips, strip after strip from top to bottom, on a thread of its own.
int pass_rows(VipsRegion* region, VipsRect* area, void* target) {
    auto* t = static_cast<SinkTarget*>(target);
    const std::size_t line = VIPS_REGION_LSKIP(region);
    const std::size_t valid_bottom = VIPS_RECT_BOTTOM(&region->valid);
    try {
        for (int y = area->top; y < VIPS_RECT_BOTTOM(area); ++y) {
            // Bytes that may be read from the start of row y to the end of the valid strip, at 3
            // bytes per pixel. With width 100, a line step of 304 and a strip ending at 16, row 14
            // gives 1*304+300 = 604 and row 15 gives 300.
            const std::size_t readable =
                (valid_bottom - y - 1) * line + static_cast<std::size_t>(area->width) * 3;
            (*t->sink)(y, reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region, 0, y)), readable);
        }
    } catch (...) {
        t->failure = std::current_exception();
        // A non-zero return makes libvips stop and vips_sink_disc report failure.
        return -1;
    }
    return 0;
}

void read_vips_rows(VipsImage* image, const SourceImage::RowSink& sink) {
    SinkTarget target{&sink, nullptr};
    const int failed = vips_sink_disc(image, pass_rows, &target);
    // Checked before the status, because a throwing sink also sets failed and its own exception is
    // the real cause.
    if (target.failure) std::rethrow_exception(target.failure);
    if (failed) throw ImageIOError(image_library_error());
}

Image vips_to_image(VipsImage* image) {
    Image out(vips_image_get_width(image), vips_image_get_height(image), 3);
    read_vips_rows(image, [&](int y, const std::uint8_t* row, std::size_t) {
        std::memcpy(out.row(y), row, out.stride());
    });
    return out;
}

#ifdef VELMORA_HAVE_LIBRAW

[[noreturn]] void throw_libraw(int code, const fs::path& path) {
    // LibRaw returns positive codes for system errno values and negative ones for its own errors.
    if (code > 0) throw ImageIOError(std::string(std::strerror(code)) + ": " + quoted(path));
    const std::string text = std::string("LibRaw: ") + LibRaw::strerror(code) + ": " + quoted(path);
    if (code == LIBRAW_IO_ERROR || code == LIBRAW_DATA_ERROR || code == LIBRAW_INPUT_CLOSED)
        throw ImageIOError(text);
    throw UnidentifiedImageError(text);
}

struct ClearMem {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

Image decode_with_libraw(const fs::path& path) {
    auto raw = std::make_unique<LibRaw>();
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.no_auto_bright = 0;
    raw->imgdata.params.output_bps = 8;
    if (const int code = raw->open_file(path.string().c_str())) throw_libraw(code, path);
    const auto& sizes = raw->imgdata.sizes;
    // Unpacking covers the full sensor area, margins included, so the larger of the raw and
    // visible sizes is checked, and before unpack allocates for it.
    check_pixel_count(std::max(sizes.raw_width, sizes.width), std::max(sizes.raw_height, sizes.height), path);
    if (const int code = raw->unpack()) throw_libraw(code, path);
    if (const int code = raw->dcraw_process()) throw_libraw(code, path);
    int code = 0;
    std::unique_ptr<libraw_processed_image_t, ClearMem> developed(raw->dcraw_make_mem_image(&code));
    if (!developed) throw_libraw(code, path);
    const int colors = developed->colors;
    if (developed->type != LIBRAW_IMAGE_BITMAP || developed->bits != 8 || (colors != 1 && colors != 3))
        throw UnidentifiedImageError("LibRaw: unexpected developed image layout: " + quoted(path));
    Image out(developed->width, developed->height, 3);
    const std::uint8_t* src = developed->data;
    // The developed pixels are packed without row padding, so src simply advances by colors; a
    // one-colour image has its sample written to all three channels.
    for (std::size_t i = 0; i < out.pixel_count(); ++i, src += colors)
        for (int c = 0; c < 3; ++c) out.data[i * 3 + c] = src[colors == 3 ? c : 0];
    return out;
}

#else

// In a build without LibRaw, a RAW file that libvips cannot read ends with this message in place
// of libvips' own error.
Image decode_with_libraw(const fs::path& path) {
    throw UnidentifiedImageError("cannot read RAW file " + quoted(path) +
                                 ": RAW support requires installing the LibRaw decoder");
}

#endif

bool has_raw_ext(const fs::path& path) { return is_raw_ext(lower_ext(path.filename().string())); }

}  // namespace

SourceImage::SourceImage(const fs::path& path) : path_(path) {
    ensure_image_library();
    // A null result from open is not an error: the file falls through to libvips.
    if (!has_raw_ext(path) && (direct_ = JpegDirect::open(path))) {
        width_ = direct_->width();
        height_ = direct_->height();
        return;
    }
    if (!has_raw_ext(path)) {
        vips_ = open_with_vips(path);
        width_ = vips_image_get_width(vips_.get());
        height_ = vips_image_get_height(vips_.get());
        return;
    }
    // A RAW file goes to LibRaw when libvips fails on it, also late in its
    // pixels, so it is decoded whole before anything is handed on.
    try {
        // Opening and reading share the try, so a failure at either stage leads to LibRaw. That
        // includes libvips' pixel-limit refusal; decode_with_libraw applies the limit again to its
        // own sizes. Other exception types pass through.
        decoded_ = vips_to_image(open_with_vips(path).get());
    } catch (const ImageIOError&) {
        decoded_ = decode_with_libraw(path);
    } catch (const UnidentifiedImageError&) {
        decoded_ = decode_with_libraw(path);
    }
    width_ = decoded_.width;
    height_ = decoded_.height;
}

SourceImage::~SourceImage() = default;

void SourceImage::use_general_path() {
    direct_.reset();
    vips_ = open_with_vips(path_);
}

void SourceImage::read_rows(const RowSink& sink) {
    if (direct_) {
        const bool whole = direct_->read_rows(sink);
        // Released whatever the result, so a direct source serves a single read.
        direct_.reset();
        if (whole) return;
        // libvips then delivers every row from the top, so the sink must accept row 0 again if the
        // direct reader had already passed some rows on.
        use_general_path();
    }
    if (vips_) {
        read_vips_rows(vips_.get(), sink);
        return;
    }
    for (int y = 0; y < height_; ++y)
        sink(y, decoded_.row(y), decoded_.data.size() - static_cast<std::size_t>(y) * decoded_.stride());
}

// Callable on an rvalue because it may move decoded_ out, leaving the object without its pixels.
Image SourceImage::to_image() && {
    // The whole image is wanted only where speed does not count.
    if (direct_) use_general_path();
    return vips_ ? vips_to_image(vips_.get()) : std::move(decoded_);
}

Image open_source_image(const fs::path& path) { return SourceImage(path).to_image(); }

}  // namespace velmora::scanner
