// Plain JPEGs decoded with libjpeg straight into the row consumer: no image
// library pipeline, no intermediate copies. It yields exactly the rows the
// general path yields, so it takes only files where that is certain and
// gives up on anything else, leaving the decision to the general path.
#pragma once

#include <filesystem>
#include <memory>

#include "analysis/decode.h"

namespace velmora::analysis {

class JpegDirect {
public:
    // The file ready to stream, or null when the general path must read it:
    // not a JPEG, not 8-bit YCbCr, RGB or grey (CMYK, say), an EXIF
    // orientation other than upright, more pixels than allowed, or any
    // libjpeg complaint about its header.
    static std::unique_ptr<JpegDirect> open(const std::filesystem::path& path);
    ~JpegDirect();
    JpegDirect(const JpegDirect&) = delete;
    JpegDirect& operator=(const JpegDirect&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // Hands every row to `sink` in order, as upright RGB; once per object.
    // False when libjpeg warned or failed on the way (damaged or cut-short
    // data): the rows handed on so far must then be read again elsewhere.
    bool read_rows(const SourceImage::RowSink& sink);

private:
    struct Decoder;
    explicit JpegDirect(std::unique_ptr<Decoder> decoder);
    bool decode_rows(unsigned char* const* rows, std::size_t row_bytes, std::size_t buffer_size,
                     const SourceImage::RowSink& sink);

    std::unique_ptr<Decoder> decoder_;
    int width_ = 0;
    int height_ = 0;
};

// Whether SourceImage may stream JPEGs through JpegDirect (the default).
// Turning it off lets both paths be compared. Read when a file is opened.
void allow_direct_jpeg(bool allowed);

}  // namespace velmora::analysis
