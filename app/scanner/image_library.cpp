#include "image_library.h"

#include <vips/vips.h>

#include <mutex>
#include <stdexcept>

namespace velmora::scanner {

void ensure_image_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("velmora"))
            throw std::runtime_error("libvips failed to start: " + image_library_error());
        // The scan's own workers are the only parallelism; cached operations
        // would keep files open and could hand back stale pixels.
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        // Decoding problems reach the caller as exceptions with libvips' text;
        // its warnings on standard error would only repeat them.
        g_log_set_handler(
            "VIPS", G_LOG_LEVEL_WARNING, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {},
            nullptr);
    });
}

std::string image_library_error() {
    char* copy = vips_error_buffer_copy();
    std::string text = copy ? copy : "";
    g_free(copy);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (std::size_t pos; (pos = text.find('\n')) != std::string::npos;) text.replace(pos, 1, "; ");
    return text.empty() ? "image library failure" : text;
}

}  // namespace velmora::scanner
