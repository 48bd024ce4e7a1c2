#include "analysis/jpeg_direct.h"

#include <vips/vips.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace velmora::analysis {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> direct_allowed{true};

// The file is read in large blocks: few system calls.
constexpr std::size_t READ_BLOCK = 1 << 20;
// Rows asked of libjpeg at a time.
constexpr int BATCH_ROWS = 16;
// Spare bytes after the last row, so that a consumer reading a little past a
// row's end never needs a copy of it.
constexpr std::size_t ROW_SLACK = 256;

struct Bail {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Errors and warnings alike end the attempt: a warning means damaged data,
// whose handling belongs to the general path.
[[noreturn]] void bail_out(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Bail*>(cinfo->err)->jump, 1); }

void on_message(j_common_ptr cinfo, int level) {
    if (level < 0) bail_out(cinfo);
}

// The orientation exactly as the general path reads it from the EXIF data;
// 0 when the file is no JPEG at all.
int exif_orientation(const fs::path& path) {
    VipsImage* header = nullptr;
    if (vips_foreign_is_a("jpegload", path.c_str()) == FALSE ||
        vips_jpegload(path.c_str(), &header, nullptr) != 0) {
        vips_error_clear();
        return 0;
    }
    const int orientation = vips_image_get_orientation(header);
    g_object_unref(header);
    return orientation;
}

}  // namespace

struct JpegDirect::Decoder {
    jpeg_decompress_struct cinfo{};
    Bail bail{};
    bool created = false;
    std::FILE* file = nullptr;
    std::vector<char> file_buffer;
    ~Decoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
        if (file) std::fclose(file);
    }
};

JpegDirect::JpegDirect(std::unique_ptr<Decoder> decoder) : decoder_(std::move(decoder)) {
    width_ = static_cast<int>(decoder_->cinfo.output_width);
    height_ = static_cast<int>(decoder_->cinfo.output_height);
}

JpegDirect::~JpegDirect() = default;

std::unique_ptr<JpegDirect> JpegDirect::open(const fs::path& path) {
    if (!direct_allowed || exif_orientation(path) != 1) return nullptr;
    auto decoder = std::make_unique<Decoder>();
    decoder->file = std::fopen(path.c_str(), "rb");
    if (!decoder->file) return nullptr;
    decoder->file_buffer.resize(READ_BLOCK);
    std::setvbuf(decoder->file, decoder->file_buffer.data(), _IOFBF, decoder->file_buffer.size());
    jpeg_decompress_struct& cinfo = decoder->cinfo;
    cinfo.err = jpeg_std_error(&decoder->bail.manager);
    decoder->bail.manager.error_exit = bail_out;
    decoder->bail.manager.emit_message = on_message;
    if (setjmp(decoder->bail.jump)) return nullptr;
    jpeg_create_decompress(&cinfo);
    decoder->created = true;
    jpeg_stdio_src(&cinfo, decoder->file);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return nullptr;
    const J_COLOR_SPACE space = cinfo.jpeg_color_space;
    if (space != JCS_YCbCr && space != JCS_RGB && space != JCS_GRAYSCALE) return nullptr;
    // Progressive and other multi-scan files hold every coefficient in memory
    // until the last scan: they go the general way, through the memory budget.
    if (jpeg_has_multiple_scans(&cinfo)) return nullptr;
    // Grey is replicated into three equal channels, as the general path does.
    cinfo.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&cinfo);
    if (static_cast<std::int64_t>(cinfo.output_width) * cinfo.output_height > MAX_IMAGE_PIXELS)
        return nullptr;
    return std::unique_ptr<JpegDirect>(new JpegDirect(std::move(decoder)));
}

bool JpegDirect::read_rows(const SourceImage::RowSink& sink) {
    const std::size_t row_bytes = static_cast<std::size_t>(width_) * 3;
    std::vector<unsigned char> buffer(row_bytes * BATCH_ROWS + ROW_SLACK);
    JSAMPROW rows[BATCH_ROWS];
    for (int i = 0; i < BATCH_ROWS; ++i) rows[i] = buffer.data() + row_bytes * i;
    return decode_rows(rows, row_bytes, buffer.size(), sink);
}

// Kept apart from read_rows so that the jump back skips no C++ object's
// construction or destruction.
bool JpegDirect::decode_rows(unsigned char* const* rows, std::size_t row_bytes, std::size_t buffer_size,
                             const SourceImage::RowSink& sink) {
    jpeg_decompress_struct& cinfo = decoder_->cinfo;
    if (setjmp(decoder_->bail.jump)) return false;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int first = static_cast<int>(cinfo.output_scanline);
        const int got =
            static_cast<int>(jpeg_read_scanlines(&cinfo, const_cast<JSAMPARRAY>(rows), BATCH_ROWS));
        for (int i = 0; i < got; ++i)
            sink(first + i, rows[i], buffer_size - row_bytes * static_cast<std::size_t>(i));
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

void allow_direct_jpeg(bool allowed) { direct_allowed = allowed; }

}  // namespace velmora::analysis
