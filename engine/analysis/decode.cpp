#include "analysis/decode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/errors.h"
#include "analysis/extensions.h"
#include "analysis/image_library.h"
#include "analysis/jpeg_direct.h"
#include "analysis/tiff_damage.h"
#include "analysis/webp_damage.h"
#include "platform/mapped_file.h"

namespace velmora::analysis {

namespace fs = std::filesystem;

void VipsUnref::operator()(VipsImage* image) const { g_object_unref(image); }

namespace {

using VipsPtr = std::unique_ptr<VipsImage, VipsUnref>;

// Runs one conversion step on an image already open. It reads nothing from
// the file, so a failure means a pixel layout the conversion cannot handle.
template <typename Operation>
VipsPtr convert(Operation operation) {
    VipsImage* out = nullptr;
    if (operation(&out) != 0) {
        vips_error_clear();
        throw UnidentifiedImageError("unsupported pixel layout");
    }
    return VipsPtr(out);
}

// Naive CMYK to RGB: each colour scaled by the remaining black, no profile.
VipsPtr cmyk_to_rgb(VipsImage* cmyk) {
    VipsPtr inverted = convert([&](VipsImage** o) { return vips_invert(cmyk, o, nullptr); });
    VipsPtr cmy =
        convert([&](VipsImage** o) { return vips_extract_band(inverted.get(), o, 0, "n", 3, nullptr); });
    VipsPtr k = convert([&](VipsImage** o) { return vips_extract_band(inverted.get(), o, 3, nullptr); });
    VipsPtr product = convert([&](VipsImage** o) { return vips_multiply(cmy.get(), k.get(), o, nullptr); });
    return convert([&](VipsImage** o) {
        return vips_linear1(product.get(), o, 1.0 / 255.0, 0.0, "uchar", TRUE, nullptr);
    });
}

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
        const int bands = vips_image_get_bands(image.get()) - 1;
        image =
            convert([&](VipsImage** o) { return vips_extract_band(image.get(), o, 0, "n", bands, nullptr); });
    }
    const VipsInterpretation interpretation = vips_image_guess_interpretation(image.get());
    if (is_colorimetric(interpretation)) {
        image = convert([&](VipsImage** o) {
            return vips_colourspace(image.get(), o, VIPS_INTERPRETATION_sRGB, nullptr);
        });
    }
    if (vips_image_get_format(image.get()) == VIPS_FORMAT_USHORT) {
        image = convert([&](VipsImage** o) { return vips_rshift_const1(image.get(), o, 8, nullptr); });
    }
    if (vips_image_get_format(image.get()) != VIPS_FORMAT_UCHAR) {
        image = convert([&](VipsImage** o) { return vips_cast_uchar(image.get(), o, nullptr); });
    }
    const int bands = vips_image_get_bands(image.get());
    if (interpretation == VIPS_INTERPRETATION_CMYK && bands >= 4) return cmyk_to_rgb(image.get());
    if (bands < 3) {
        image = convert([&](VipsImage** o) {
            VipsImage* grey = nullptr;
            if (vips_extract_band(image.get(), &grey, 0, nullptr)) return -1;
            VipsImage* copies[] = {grey, grey, grey};
            const int result = vips_bandjoin(copies, o, 3, nullptr);
            g_object_unref(grey);
            return result;
        });
    } else if (bands > 3) {
        image = convert([&](VipsImage** o) { return vips_extract_band(image.get(), o, 0, "n", 3, nullptr); });
    }
    return image;
}

// Bytes a decode may take at its peak, from the header of the loaded image:
// what the format's decoder holds whole beyond the rows streamed through, a
// copy for turning the image upright, and the rows in flight.
double decode_memory(VipsImage* loaded, std::string_view format, bool held_whole) {
    const double pixels = static_cast<double>(vips_image_get_width(loaded)) * vips_image_get_height(loaded);
    const double sample =
        static_cast<double>(vips_format_sizeof(vips_image_get_format(loaded))) * vips_image_get_bands(loaded);
    int interlaced = 0;
    if (vips_image_get_typeof(loaded, "interlaced")) vips_image_get_int(loaded, "interlaced", &interlaced);
    double per_pixel = 0;
    if (format == "JPEG")
        per_pixel = interlaced ? 2.0 * vips_image_get_bands(loaded) : 0;  // a progressive file's coefficients
    else if (format == "PNG")
        per_pixel = interlaced ? sample : 0;  // an interlaced file is decoded whole
    else if (format == "WebP")
        per_pixel = 4;
    else if (format == "HEIF")
        per_pixel = sample + 6;  // planes of up to 16 bits, then the interleaved result
    else if (format == "TIFF")
        per_pixel = sample;  // one strip may span the whole image
    else
        per_pixel = 8 + sample;  // BMP: ImageMagick's 16-bit pixel cache, then libvips' copy
    if (vips_image_get_orientation(loaded) != 1) per_pixel += 3;
    if (held_whole) per_pixel += 3;
    const double rows_in_flight = static_cast<double>(vips_image_get_width(loaded)) * sample * 256;
    return (8 << 20) + rows_in_flight + pixels * per_pixel;
}

bool starts_with_bmp_signature(const fs::path& path) {
    char signature[2] = {};
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (!file) return false;
    const bool read = std::fread(signature, 1, 2, file) == 2;
    std::fclose(file);
    return read && signature[0] == 'B' && signature[1] == 'M';
}

// Why a JPEG file is damaged, or nothing: its main image must be followed by
// its end marker. The JPEG decoder stops once it has the pixels of its frame
// and never looks for the marker; data overwritten with zeros decodes
// without complaint into a flat lower part, but leaves no marker behind.
// Entropy-coded data cannot hold the marker's two bytes, and segments before
// the first scan (an embedded thumbnail among them) are skipped by their
// lengths.
std::string jpeg_damage(std::span<const unsigned char> data) {
    std::size_t at = 2;  // after the start marker
    while (at + 4 <= data.size() && data[at] == 0xff && data[at + 1] != 0xda)
        at += data[at + 1] == 0xff ? 1 : 2 + (std::size_t{data[at + 2]} << 8 | data[at + 3]);
    for (std::size_t i = at; i + 1 < data.size(); ++i)
        if (data[i] == 0xff && data[i + 1] == 0xd9) return {};
    return "the JPEG data stops before its end marker";
}

// Why a file of a format whose decoder overlooks damage is damaged, or
// nothing.
std::string container_damage(const fs::path& path, std::string_view format) {
    if (format != "JPEG" && format != "WebP") return {};
    const MappedFile file(path);
    return format == "JPEG" ? jpeg_damage(file.bytes()) : webp_container_damage(file.bytes());
}

// Why a file is damaged in a way its format's decoder reads past without a
// complaint, or nothing. Checked once the decode is done, within the memory
// it took.
std::string overlooked_damage(const fs::path& path, std::string_view format) {
    if (format != "WebP" && format != "TIFF") return {};
    const MappedFile file(path);
    return format == "WebP" ? webp_image_damage(file.bytes()) : tiff_deflate_damage(path, file.bytes());
}

// The warning that explains a decoder's failure: the first one that is not
// libvips' own note of where it failed. libvips follows its count of a JPEG
// file's warnings ("read gave N warnings") with the process-wide error
// buffer, which may hold other files' texts: nothing from there on is used.
std::string first_reason(const std::vector<std::string>& warnings, const std::string& otherwise) {
    for (const std::string& warning : warnings) {
        if (warning.starts_with("read gave ")) break;
        if (!warning.starts_with("error in tile") && !warning.empty()) return warning;
    }
    return otherwise;
}

[[noreturn]] void throw_damaged(const std::string& reason) {
    // Nothing reads libvips' shared buffer for these failures; its text
    // would only be picked up by the next unrelated error.
    vips_error_clear();
    throw ImageIOError("damaged image data: " + reason);
}

// Pulls the pixels strip by strip on this thread, so that every complaint of
// the decoder reaches this thread's warning capture, and hands each row on.
// False when the decoder failed.
bool pump_rows(VipsImage* image, const SourceImage::RowSink& sink) {
    int tile_width = 0, tile_height = 0, strip = 0;
    vips_get_tile_size(image, &tile_width, &tile_height, &strip);
    std::unique_ptr<VipsRegion, void (*)(VipsRegion*)> region(vips_region_new(image),
                                                              [](VipsRegion* r) { g_object_unref(r); });
    const int width = vips_image_get_width(image), height = vips_image_get_height(image);
    for (int top = 0; top < height; top += strip) {
        VipsRect area{0, top, width, std::min(strip, height - top)};
        if (vips_region_prepare(region.get(), &area)) return false;
        const std::size_t line = VIPS_REGION_LSKIP(region.get());
        const std::size_t valid_bottom = VIPS_RECT_BOTTOM(&region->valid);
        for (int y = top; y < VIPS_RECT_BOTTOM(&area); ++y) {
            const std::size_t readable = (valid_bottom - y - 1) * line + static_cast<std::size_t>(width) * 3;
            sink(y, reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region.get(), 0, y)), readable);
        }
    }
    return true;
}

}  // namespace

// An HEIF file read through a libvips source of our own, so that what its
// decoder reads can be watched once the header is taken. HEVC image data is
// a series of NAL units behind length fields; a unit never holds three zero
// bytes in a row (the codec escapes them) nor ends in a zero byte, and a
// length field holds at most three, so four zero bytes in a row mean the data
// was overwritten, as when a copy stops half-way and leaves zeros behind.
// The decoder itself fills such a gap with grey and reports nothing.
struct WatchedFile {
    explicit WatchedFile(const fs::path& path) {
        fd = ::open(path.string().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw ImageIOError(std::string(std::strerror(errno)) + ": " + quoted(path));
        struct stat info {};
        size = ::fstat(fd, &info) == 0 ? info.st_size : 0;
        hevc = holds_hevc();
        source = vips_source_custom_new();
        g_signal_connect(source, "read", G_CALLBACK(&WatchedFile::read), this);
        g_signal_connect(source, "seek", G_CALLBACK(&WatchedFile::seek), this);
    }
    ~WatchedFile() {
        g_object_unref(source);
        ::close(fd);
    }
    WatchedFile(const WatchedFile&) = delete;
    WatchedFile& operator=(const WatchedFile&) = delete;

    // The file type box names an HEVC brand (AV1 data has no such rule).
    bool holds_hevc() const {
        char head[64] = {};
        const ssize_t got = ::pread(fd, head, sizeof head, 0);
        if (got < 16 || std::string_view(head + 4, 4) != "ftyp") return false;
        const std::size_t box = std::min<std::size_t>(static_cast<std::uint8_t>(head[3]), got);
        bool hevc_brand = false;
        for (std::size_t at = 8; at + 4 <= box; at += 4) {
            const std::string_view brand(head + at, 4);
            if (brand == "avif" || brand == "avis") return false;
            hevc_brand =
                hevc_brand || brand == "heic" || brand == "heix" || brand == "hevc" || brand == "hevx";
        }
        return hevc_brand;
    }

    static gint64 read(VipsSourceCustom*, void* buffer, gint64 length, WatchedFile* file) {
        const ssize_t got = ::pread(file->fd, buffer, static_cast<std::size_t>(length), file->position);
        if (got < 0) return -1;
        if (file->watching && file->hevc) file->look_for_zeros(static_cast<const char*>(buffer), got);
        file->position += got;
        return got;
    }

    static gint64 seek(VipsSourceCustom*, gint64 offset, int whence, WatchedFile* file) {
        const gint64 base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
        if (base + offset < 0) return -1;
        file->position = base + offset;
        return file->position;
    }

    void look_for_zeros(const char* bytes, ssize_t count) {
        if (position != run_end) zero_run = 0;
        for (ssize_t i = 0; i < count && !overwritten; ++i) {
            zero_run = bytes[i] == 0 ? zero_run + 1 : 0;
            overwritten = zero_run >= 4;
        }
        run_end = position + count;
    }

    int fd = -1;
    gint64 size = 0;
    gint64 position = 0;
    bool hevc = false;
    bool watching = false;  // on once the header has been read
    gint64 run_end = -1;    // where the last watched read ended
    int zero_run = 0;
    bool overwritten = false;
    VipsSourceCustom* source = nullptr;
};

namespace {

// The file's first image through the loader that recognises its content.
// The header has been read; no pixels yet.
VipsPtr load_header(const fs::path& path, std::string_view format, const char* loader,
                    std::unique_ptr<WatchedFile>& watched) {
    const std::string filename = path.string();
    // libjpeg reports corrupt entropy data, a premature end marker and
    // missing data only as warnings; the other decoders warn about harmless
    // things too (an odd colour profile), so they stop on errors.
    const VipsFailOn fail_on = format == "JPEG" ? VIPS_FAIL_ON_WARNING : VIPS_FAIL_ON_ERROR;
    WarningCapture capture;
    VipsImage* loaded = nullptr;
    int failed = 0;
    if (format == "BMP") {
        // ImageMagick reads many formats and runs outside programs for some;
        // it gets BMP data only, with its coder named so that it guesses
        // nothing from the content.
        if (!starts_with_bmp_signature(path))
            throw UnidentifiedImageError("cannot identify image file " + quoted(path));
        failed = vips_magickload(("bmp:" + filename).c_str(), &loaded, "access", VIPS_ACCESS_SEQUENTIAL,
                                 "fail_on", fail_on, nullptr);
    } else if (format == "HEIF") {
        watched = std::make_unique<WatchedFile>(path);
        failed = vips_heifload_source(VIPS_SOURCE(watched->source), &loaded, "access", VIPS_ACCESS_SEQUENTIAL,
                                      "fail_on", fail_on, nullptr);
    } else {
        failed = vips_call(loader, filename.c_str(), &loaded, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                           fail_on, nullptr);
    }
    if (failed)
        throw_damaged(first_reason(capture.warnings(), "cannot read the " + std::string(format) + " header"));
    if (const std::string damage = container_damage(path, format); !damage.empty()) {
        g_object_unref(loaded);
        throw_damaged(damage);
    }
    if (watched) watched->watching = true;
    return VipsPtr(loaded);
}

}  // namespace

void SourceImage::open_streamed(bool held_whole) {
    const std::string filename = path_.string();
    // An unreadable file is an I/O failure with the system's text, not an
    // unrecognised format.
    if (std::FILE* file = std::fopen(filename.c_str(), "rb")) {
        std::fclose(file);
    } else {
        throw ImageIOError(std::string(std::strerror(errno)) + ": " + quoted(path_));
    }
    const char* loader = vips_foreign_find_load(filename.c_str());
    const std::string_view format = loader ? loader_format(loader) : std::string_view();
    if (format.empty()) {
        vips_error_clear();
        throw UnidentifiedImageError("cannot identify image file " + quoted(path_));
    }
    format_ = format;
    VipsPtr image = load_header(path_, format, loader, watched_);
    // Camera sensor data in a TIFF-structured RAW file (a colour filter
    // mosaic, linear raw) comes back as untyped bands: not a picture.
    if (format == "TIFF" && vips_image_get_interpretation(image.get()) == VIPS_INTERPRETATION_MULTIBAND)
        throw UnidentifiedImageError("cannot identify image file " + quoted(path_) +
                                     ": it holds camera sensor data, not a picture");
    check_pixel_count(vips_image_get_width(image.get()), vips_image_get_height(image.get()), path_);
    memory_ = admit_decode(decode_memory(image.get(), format, held_whole), path_);
    vips_ = to_rgb8(std::move(image));
    if (const int orientation = vips_image_get_orientation(vips_.get()); orientation != 1) {
        // Turning needs random access, so the pixels are decoded first; the
        // turned pipeline reads them from decoded_.
        decoded_ = take_pixels();
        VipsPtr stored = convert([&](VipsImage** o) {
            *o = vips_image_new_from_memory(decoded_.data.data(), decoded_.data.size(), decoded_.width,
                                            decoded_.height, 3, VIPS_FORMAT_UCHAR);
            return *o ? 0 : -1;
        });
        vips_image_set_int(stored.get(), VIPS_META_ORIENTATION, orientation);
        vips_ = convert([&](VipsImage** o) { return vips_autorot(stored.get(), o, nullptr); });
    }
    width_ = vips_image_get_width(vips_.get());
    height_ = vips_image_get_height(vips_.get());
}

Image SourceImage::take_pixels() {
    Image out(vips_image_get_width(vips_.get()), vips_image_get_height(vips_.get()), 3);
    read_rows(
        [&](int y, const std::uint8_t* row, std::size_t) { std::memcpy(out.row(y), row, out.stride()); });
    return out;
}

namespace {

// Whether a picture of `width` × `height` that the general decoder read from
// a RAW file is the photo itself rather than a preview: at least 90 % of
// what LibRaw would develop on both sides, in either orientation.
bool is_full_picture(int width, int height, const DevelopedSize& developed) {
    const auto [w, h] = developed;
    return std::max(width, height) >= 0.9 * std::max(w, h) && std::min(width, height) >= 0.9 * std::min(w, h);
}

bool has_raw_ext(const fs::path& path) { return is_raw_ext(lower_ext(path.filename().string())); }

// Whether a file's first bytes are those of a format that the general
// decoder reads (the loaders that image_library.cpp allows).
bool has_decoder_signature(std::string_view head) {
    using namespace std::string_view_literals;
    const auto has = [head](std::size_t offset, std::string_view magic) {
        return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
    };
    return has(0, "\xff\xd8"sv)                       // JPEG
           || has(0, "\x89PNG"sv)                     // PNG
           || (has(0, "RIFF"sv) && has(8, "WEBP"sv))  // WebP
           || has(0, "II*\0"sv) || has(0, "MM\0*"sv)  // TIFF, TIFF-based RAW files
           || has(0, "II+\0"sv) || has(0, "MM\0+"sv)  // BigTIFF
           || has(4, "ftyp"sv)                        // HEIF, AVIF (CR3 for LibRaw)
           || has(0, "BM"sv);                         // BMP
}

}  // namespace

SourceImage::SourceImage(const fs::path& path, int needed_side) : path_(path), needed_side_(needed_side) {
    ensure_image_library();
    if (!has_raw_ext(path) && (direct_ = JpegDirect::open(path))) {
        width_ = direct_->width();
        height_ = direct_->height();
        return;
    }
    if (!has_raw_ext(path)) {
        open_streamed(false);
        return;
    }
    // A RAW file goes to LibRaw when libvips fails on it, also late in its
    // pixels, so it is decoded whole before anything is handed on; and when
    // what libvips reads is only a preview (the first image of a DNG or NEF
    // file is often a small one). A file whose sensor data LibRaw does not
    // take fails here, whatever preview libvips would find in it.
    const DevelopedSize developed = developed_size(path);
    try {
        open_streamed(true);
        if (is_full_picture(vips_image_get_width(vips_.get()), vips_image_get_height(vips_.get()), developed))
            decoded_ = take_pixels();
        else
            develop_with_libraw(developed);
    } catch (const ImageIOError&) {
        develop_with_libraw(developed);
    } catch (const UnidentifiedImageError&) {
        develop_with_libraw(developed);
    }
    width_ = decoded_.width;
    height_ = decoded_.height;
}

void SourceImage::develop_with_libraw(const DevelopedSize& full) {
    vips_.reset();
    watched_.reset();
    // Released before LibRaw asks for its own: a worker never waits for the
    // budget while holding part of it.
    memory_ = MemoryBudget::Ticket();
    decoded_ = develop_raw(path_, raw_shrink(full, needed_side_), memory_);
    photo_width_ = full.first;
    photo_height_ = full.second;
}

SourceImage::~SourceImage() = default;

void SourceImage::use_general_path() {
    direct_.reset();
    open_streamed(false);
}

void SourceImage::read_rows(const RowSink& sink) {
    if (direct_) {
        const bool whole = direct_->read_rows(sink);
        direct_.reset();
        if (whole) return;
        use_general_path();
    }
    if (!vips_) {
        for (int y = 0; y < height_; ++y)
            sink(y, decoded_.row(y), decoded_.data.size() - static_cast<std::size_t>(y) * decoded_.stride());
        return;
    }
    WarningCapture capture;
    bool decoded = false;
    {
        // Released inside the capture: a decoder reports some of the damage
        // it met only when it is closed.
        const VipsPtr pipeline = std::move(vips_);
        decoded = pump_rows(pipeline.get(), sink);
    }
    const bool overwritten = watched_ && watched_->overwritten;
    watched_.reset();
    if (overwritten) throw_damaged("the " + format_ + " image data has been overwritten with zeros");
    // libjpeg reports damage only as warnings; the other decoders also warn
    // about harmless things (an unknown TIFF tag, an odd colour profile) and
    // report damage as errors, which end the decode.
    if (!decoded || (format_ == "JPEG" && !capture.warnings().empty()))
        throw_damaged(
            first_reason(capture.warnings(), "the " + format_ + " decoder found corrupt or missing data"));
    if (const std::string damage = overlooked_damage(path_, format_); !damage.empty()) throw_damaged(damage);
}

Image SourceImage::to_image() && {
    // The whole image is wanted only where speed does not count.
    if (direct_) use_general_path();
    return vips_ ? take_pixels() : std::move(decoded_);
}

Image open_source_image(const fs::path& path) { return SourceImage(path).to_image(); }

void require_image_content(const fs::path& path) {
    const int fd = ::open(path.string().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ImageIOError(std::string(std::strerror(errno)) + ": " + quoted(path));
    char head[12];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    const int read_error = errno;
    ::close(fd);
    if (got < 0) throw ImageIOError(std::string(std::strerror(read_error)) + ": " + quoted(path));
    if (has_decoder_signature(std::string_view(head, static_cast<std::size_t>(got)))) return;
    // LibRaw knows RAW files by more than their first bytes; it decides, as
    // it would after the general decoder had failed.
    if (has_raw_ext(path)) {
        developed_size(path);
        return;
    }
    throw UnidentifiedImageError("cannot identify image file " + quoted(path));
}

}  // namespace velmora::analysis
