#include "analysis/thumbnail.h"

#include <vips/vips.h>

#include <stdexcept>
#include <string>

#include "analysis/image_library.h"
#include "analysis/resample.h"

namespace velmora::scanner {

std::vector<unsigned char> make_thumbnail_bytes(const Image& image) {
    return encode_thumbnail(fit_inside(image, THUMB_BOX, THUMB_BOX));
}

std::vector<unsigned char> encode_thumbnail(const Image& image) {
    ensure_image_library();
    VipsImage* wrapped = vips_image_new_from_memory(image.data.data(), image.data.size(), image.width,
                                                    image.height, image.channels, VIPS_FORMAT_UCHAR);
    if (!wrapped) throw std::runtime_error("thumbnail: " + image_library_error());
    void* buffer = nullptr;
    std::size_t length = 0;
    const int failed =
        vips_jpegsave_buffer(wrapped, &buffer, &length, "Q", THUMB_QUALITY, "strip", TRUE, nullptr);
    g_object_unref(wrapped);
    if (failed) throw std::runtime_error("thumbnail encoding failed: " + image_library_error());
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::vector<unsigned char> jpeg(bytes, bytes + length);
    g_free(buffer);
    return jpeg;
}

}  // namespace velmora::scanner
