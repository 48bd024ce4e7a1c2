/*
 * Reduces an image to one grey channel through luma; an image that already has one channel is
 * returned unchanged.
 */
#include "analysis/grey.h"

namespace velmora::analysis {

Image to_grey(const Image& image) {
    if (image.channels == 1) return image;
    Image grey(image.width, image.height, 1);
    const std::uint8_t* p = image.data.data();
    for (std::size_t i = 0; i < grey.data.size(); ++i, p += image.channels)
        grey.data[i] = luma(p[0], p[1], p[2]);
    return grey;
}

}  // namespace velmora::analysis
