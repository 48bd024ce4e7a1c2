// Damage in a WebP file that libwebp decodes without a complaint. Its coded
// image data carries no checksum, and libwebp stops reading once it has the
// last pixel: data that was overwritten (a copy that stopped half-way and
// left zeros behind) or garbled decodes into a picture whose lower part is
// wrong.
#pragma once

#include <span>
#include <string>

namespace velmora::analysis {

// Why the RIFF container is damaged, or nothing: a header or chunk that
// promises more bytes than the file holds. Reads no image data.
std::string webp_container_damage(std::span<const unsigned char> file);

// Why the coded image data is damaged, or nothing: libwebp's encoder ends the
// data with the last bits the picture needs, so a decode that finishes
// without the data's last bytes shows data that no longer fits the picture.
// Decodes the image once more (held at one pixel), within the memory the
// first decode took.
std::string webp_image_damage(std::span<const unsigned char> file);

}  // namespace velmora::analysis
