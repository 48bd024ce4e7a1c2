// The loupe benchmarks' photos: demo photos enlarged to 6000 × 4000 and
// saved as camera-like JPEGs (quality 92), so the decoder meets real
// photographic detail. Made once in a folder of /tmp and kept there. After
// the demo's fourteen, the same again mirrored, so no two files are alike.
// Include libvips (glib) before Qt: it uses a name that Qt defines as a macro.
#pragma once

#include <vips/vips.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace velmora::bench {

inline constexpr int DEMO_PHOTOS = 14;  // DSC01001.jpg … DSC01014.jpg

inline std::vector<std::filesystem::path> camera_photos(const std::filesystem::path& folder, int count) {
    std::filesystem::create_directories(folder);
    const auto demo = paths::locations().TAMSEL_DEMO_DIR;
    std::vector<std::filesystem::path> out;
    for (int i = 0; i < count; ++i) {
        const auto file = folder / ("photo" + std::to_string(i) + ".jpg");
        out.push_back(file);
        if (std::filesystem::exists(file)) continue;
        const std::string number = std::to_string(1001 + i % DEMO_PHOTOS);
        const auto source = demo / ("DSC0" + number + ".jpg");
        VipsImage *in = nullptr, *big = nullptr, *turned = nullptr;
        if (vips_jpegload(source.c_str(), &in, nullptr)) std::abort();
        vips_resize(in, &big, 6000.0 / in->Xsize, "vscale", 4000.0 / in->Ysize, nullptr);
        if (i >= DEMO_PHOTOS)
            vips_flip(big, &turned, VIPS_DIRECTION_HORIZONTAL, nullptr);
        else
            turned = static_cast<VipsImage*>(g_object_ref(big));
        if (vips_image_write_to_file(turned, file.c_str(), "Q", 92, nullptr)) std::abort();
        g_object_unref(in);
        g_object_unref(big);
        g_object_unref(turned);
    }
    return out;
}

}  // namespace velmora::bench
