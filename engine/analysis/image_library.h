// Starting libvips, its loaders, and the messages it reports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::analysis {

// Starts libvips for this process, once, from whichever thread comes first.
// Only the loaders of the supported formats stay usable (JPEG, PNG, WebP,
// TIFF, HEIF, and ImageMagick, which the decoder reaches for BMP data only);
// every other loader is blocked, so a document or vector file cannot be
// rendered whatever its name. Every decoding and encoding function calls it;
// front ends may call it early.
void ensure_image_library();

// The format that a libvips loader class reads ("JPEG", "PNG", "WebP",
// "TIFF", "HEIF", or "BMP" for ImageMagick), empty for a blocked loader.
std::string_view loader_format(std::string_view loader_class);

// The versions of the decoders this build uses (libvips, and LibRaw where
// it is built in): another build of them may decode differently.
std::string decoder_versions();

// libvips' pending error text on one line; the error buffer is cleared. The
// buffer is shared by the whole process, so the text may belong to another
// thread's call: use it only where no other libvips call can run.
std::string image_library_error();

// Collects the warnings that libvips reports on this thread while the object
// lives (the decoders' complaints about damaged data arrive this way). Other
// threads' warnings are not seen. Not nested.
class WarningCapture {
public:
    WarningCapture();
    ~WarningCapture();
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    friend void capture_warning(const char* message);
    std::vector<std::string> warnings_;
};

}  // namespace velmora::analysis
