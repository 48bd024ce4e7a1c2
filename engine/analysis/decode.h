// Decoding a source file into the upright 8-bit RGB raster that every
// measurement is taken on: libvips first, LibRaw as the fallback for RAW files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

struct _VipsImage;

#include "analysis/decode_limits.h"
#include "analysis/image.h"
#include "analysis/memory_budget.h"
#include "analysis/raw_develop.h"

namespace velmora::analysis {

class JpegDirect;

// An HEIF file as its decoder reads it (decode.cpp).
struct WatchedFile;

struct VipsUnref {
    void operator()(_VipsImage* image) const;
};

// A file opened for decoding: its upright size is known from the start and
// its pixels are produced row by row, so that a caller that only needs a
// reduced copy never holds the full-size image. The same pixels, the same
// failures and the same RAW fallback as open_source_image.
class SourceImage {
public:
    // `needed_side`, when given, is the longest side the caller will make of
    // the picture: a RAW file is then developed at a half or a quarter of its
    // size when that is still at least as large.
    explicit SourceImage(const std::filesystem::path& path, int needed_side = 0);
    ~SourceImage();
    SourceImage(const SourceImage&) = delete;
    SourceImage& operator=(const SourceImage&) = delete;

    // The size of the rows handed on.
    int width() const { return width_; }
    int height() const { return height_; }
    // The photo's own size: the rows' size, or more for a RAW file developed
    // at a fraction of its size.
    int photo_width() const { return photo_width_ ? photo_width_ : width_; }
    int photo_height() const { return photo_height_ ? photo_height_ : height_; }

    // Receives (row index, the row's RGB samples, bytes readable from there on).
    using RowSink = std::function<void(int y, const std::uint8_t* row, std::size_t readable)>;

    // Hands every row to `sink` in order, top to bottom; once per object.
    // Should a plain JPEG turn out damaged partway, the rows start over from
    // the top, as the general path reads them.
    void read_rows(const RowSink& sink);

    // All rows as one image; consumes the object.
    Image to_image() &&;

private:
    // Reads the header, admits the decode to the memory budget and sets up
    // the pipeline of upright RGB; `held_whole` when the pixels will be kept.
    void open_streamed(bool held_whole);
    // Leaves the direct JPEG path for the general one.
    void use_general_path();
    // The pipeline's pixels, pulled whole; consumes the pipeline.
    Image take_pixels();
    // `full` is the size LibRaw reports for the developed image, if known.
    void develop_with_libraw(const DevelopedSize& full);

    std::filesystem::path path_;
    std::string format_;                           // for failure texts, e.g. "JPEG"
    std::unique_ptr<WatchedFile> watched_;         // what the decoder reads, where watched
    std::unique_ptr<JpegDirect> direct_;           // a plain JPEG streamed by libjpeg, or
    std::unique_ptr<_VipsImage, VipsUnref> vips_;  // streamed pipeline, or
    Image decoded_;                                // pixels decoded beforehand
    MemoryBudget::Ticket memory_;                  // what the decode may take at its peak
    int needed_side_ = 0;
    int width_ = 0;
    int height_ = 0;
    int photo_width_ = 0;  // 0: the rows' size
    int photo_height_ = 0;
};

// The file's first image, identified from its content, turned upright by its
// EXIF orientation, as 3-channel 8-bit RGB (alpha dropped without blending,
// no colour management). Throws ImageIOError when the file cannot be read,
// its data is damaged or cut short ("damaged image data: ...") or it cannot
// be decoded within the decode memory budget; UnidentifiedImageError when
// the content is not one of the supported formats or too large. Files with a
// RAW extension that libvips cannot read whole are developed with LibRaw
// instead; one whose sensor data LibRaw does not take fails with LibRaw's
// reason.
Image open_source_image(const std::filesystem::path& path);

// Refuses at once, from its first bytes, a file that no decoder would take,
// with the failure that decoding it would give (UnidentifiedImageError, or
// LibRaw's failure for a file with a RAW extension), so that a large file of
// another kind is never read whole. Takes JPEG, PNG, WebP, TIFF (RAW files
// built on it too), HEIF and AVIF, BMP, and whatever LibRaw identifies under
// a RAW extension. Throws ImageIOError when the file cannot be read.
void require_image_content(const std::filesystem::path& path);

}  // namespace velmora::analysis
