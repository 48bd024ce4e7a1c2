#include "analysis/webp_damage.h"

#include <webp/decode.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace velmora::analysis {

namespace {

// Bytes at the end of the coded image data that a decode may leave unread in
// a sound file: up to 3 were seen over 1680 files of libwebp's encoder (every
// method, quality and partition count, lossy and lossless, with and without
// alpha, on photos, flat, black, sparse and noisy pictures); the rest of the
// margin is for another encoder's padding.
constexpr std::size_t UNREAD_MARGIN = 8;

std::uint32_t little_endian_32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}

// The payload of the file's VP8 (lossy) or VP8L (lossless) chunk; nothing
// for an animation, whose frames are nested in chunks of their own, or a
// container whose sizes do not fit (webp_container_damage says why).
std::span<const unsigned char> coded_image(std::span<const unsigned char> file) {
    if (file.size() < 12) return {};
    const std::uint64_t riff_end = std::min<std::uint64_t>(8 + little_endian_32(&file[4]), file.size());
    for (std::size_t at = 12; at + 8 <= riff_end;) {
        const std::string_view tag(reinterpret_cast<const char*>(&file[at]), 4);
        const std::uint64_t size = little_endian_32(&file[at + 4]);
        if (at + 8 + size > riff_end) return {};
        if (tag == "VP8 " || tag == "VP8L") return file.subspan(at + 8, size);
        at += 8 + size + (size & 1);  // chunks are padded to an even size
    }
    return {};
}

}  // namespace

std::string webp_container_damage(std::span<const unsigned char> file) {
    if (file.size() < 12) return {};  // the decoder has said what it found
    const std::uint64_t riff_end = 8 + std::uint64_t{little_endian_32(&file[4])};
    if (riff_end > file.size())
        return "the WebP data stops after " + std::to_string(file.size()) + " of the " +
               std::to_string(riff_end) + " bytes its header gives";
    for (std::size_t at = 12; at + 8 <= riff_end;) {
        const std::string_view tag(reinterpret_cast<const char*>(&file[at]), 4);
        const std::uint64_t size = little_endian_32(&file[at + 4]);
        if (at + 8 + size > riff_end)
            return "the WebP chunk '" + std::string(tag) + "' gives " + std::to_string(size) +
                   " bytes, of which only " + std::to_string(riff_end - at - 8) + " are there";
        at += 8 + size + (size & 1);
    }
    return {};
}

std::string webp_image_damage(std::span<const unsigned char> file) {
    const std::span<const unsigned char> coded = coded_image(file);
    if (coded.size() <= UNREAD_MARGIN) return {};
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return {};
    // Scaled to one pixel: every row is still decoded, none is kept.
    config.options.use_scaling = 1;
    config.options.scaled_width = 1;
    config.options.scaled_height = 1;
    const VP8StatusCode status = WebPDecode(coded.data(), coded.size() - UNREAD_MARGIN, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return {};
    return "the WebP image data has been overwritten or garbled (the picture is complete before its data "
           "ends)";
}

}  // namespace velmora::analysis
