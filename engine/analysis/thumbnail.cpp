/*
 * Encodes fitted pixels to JPEG through libvips and checks finished bytes against an expected
 * size; a failed encode throws, while bytes that do not load just give false.
 */
#include "analysis/thumbnail.h"

#include <vips/vips.h>

#include <stdexcept>
#include <string>

#include "analysis/image_library.h"
#include "analysis/resample.h"

namespace velmora::analysis {

std::vector<unsigned char> make_thumbnail_bytes(const Image& image) {
    return encode_thumbnail(fit_inside(image, THUMB_BOX, THUMB_BOX));
}

std::vector<unsigned char> encode_thumbnail(const Image& image) {
    ensure_image_library();
    // libvips borrows these pixels instead of copying them, so `image` must outlive `wrapped`.
    VipsImage* wrapped = vips_image_new_from_memory(image.data.data(), image.data.size(), image.width,
                                                    image.height, image.channels, VIPS_FORMAT_UCHAR);
    if (!wrapped) throw std::runtime_error("thumbnail: " + image_library_error());
    void* buffer = nullptr;
    std::size_t length = 0;
    const int failed =
        vips_jpegsave_buffer(wrapped, &buffer, &length, "Q", THUMB_QUALITY, "strip", TRUE, nullptr);
    // Released before the result is tested, so a failed encode does not leak it.
    g_object_unref(wrapped);
    if (failed) throw std::runtime_error("thumbnail encoding failed: " + image_library_error());
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::vector<unsigned char> jpeg(bytes, bytes + length);
    g_free(buffer);
    return jpeg;
}

bool is_jpeg_of(const std::vector<unsigned char>& bytes, int width, int height) {
    // The size test comes first because it keeps the indexing in bounds. The end marker catches a
    // file cut off after an intact header, which the header load alone would accept.
    const bool has_ends = bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 &&
                          bytes[bytes.size() - 2] == 0xFF && bytes.back() == 0xD9;
    if (!has_ends) return false;
    ensure_image_library();
    VipsImage* header = nullptr;
    if (vips_jpegload_buffer(const_cast<unsigned char*>(bytes.data()), bytes.size(), &header, nullptr) != 0) {
        // libvips collects messages in a shared buffer; left there, this one could turn up in a
        // later error's text.
        vips_error_clear();
        return false;
    }
    const bool fits = vips_image_get_width(header) == width && vips_image_get_height(header) == height;
    g_object_unref(header);
    return fits;
}

}  // namespace velmora::analysis
