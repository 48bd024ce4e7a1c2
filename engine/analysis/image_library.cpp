#include "analysis/image_library.h"

#include <vips/vips.h>

#ifdef VELMORA_HAVE_LIBRAW
#include <libraw/libraw.h>
#endif

#include <mutex>
#include <stdexcept>

namespace velmora::analysis {

namespace {

thread_local WarningCapture* current_capture = nullptr;

struct AllowedLoader {
    std::string_view base_class;  // with its file, buffer and source variants
    std::string_view format;
};

constexpr AllowedLoader ALLOWED_LOADERS[] = {
    {"VipsForeignLoadJpeg", "JPEG"}, {"VipsForeignLoadPng", "PNG"},   {"VipsForeignLoadWebp", "WebP"},
    {"VipsForeignLoadTiff", "TIFF"}, {"VipsForeignLoadHeif", "HEIF"}, {"VipsForeignLoadMagick", "BMP"},
};

}  // namespace

void capture_warning(const char* message) {
    if (current_capture) current_capture->warnings_.emplace_back(message ? message : "");
}

void ensure_image_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("velmora"))
            throw std::runtime_error("libvips failed to start: " + image_library_error());
        // The scan's own workers are the only parallelism; cached operations
        // would keep files open and could hand back stale pixels.
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        // Untrusted operations are off, then every loader; the supported ones
        // come back. A blocked loader is neither chosen by content nor run.
        vips_block_untrusted_set(TRUE);
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const auto& loader : ALLOWED_LOADERS)
            vips_operation_block_set(std::string(loader.base_class).c_str(), FALSE);
        // Warnings go to the decode running on the same thread, if any; on
        // standard error they would only repeat the failures we report.
        g_log_set_handler(
            "VIPS", G_LOG_LEVEL_WARNING,
            [](const gchar*, GLogLevelFlags, const gchar* message, gpointer) { capture_warning(message); },
            nullptr);
    });
}

std::string_view loader_format(std::string_view loader_class) {
    for (const auto& loader : ALLOWED_LOADERS)
        if (loader_class.starts_with(loader.base_class)) return loader.format;
    return {};
}

std::string decoder_versions() {
    std::string versions = std::string("vips ") + vips_version_string();
#ifdef VELMORA_HAVE_LIBRAW
    versions += std::string("; libraw ") + libraw_version();
#endif
    return versions;
}

std::string image_library_error() {
    char* copy = vips_error_buffer_copy();
    std::string text = copy ? copy : "";
    g_free(copy);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (std::size_t pos; (pos = text.find('\n')) != std::string::npos;) text.replace(pos, 1, "; ");
    return text.empty() ? "image library failure" : text;
}

WarningCapture::WarningCapture() { current_capture = this; }

WarningCapture::~WarningCapture() { current_capture = nullptr; }

}  // namespace velmora::analysis
