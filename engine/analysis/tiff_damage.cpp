#include "analysis/tiff_damage.h"

#include <libdeflate.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace velmora::analysis {

namespace {

// libtiff's complaints here repeat what the decode already said.
int ignore(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

std::unique_ptr<TIFF, TiffClose> open_quietly(const std::filesystem::path& path) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, ignore, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignore, nullptr);
    std::unique_ptr<TIFF, TiffClose> tiff(TIFFOpenExt(path.c_str(), "r", options));
    TIFFOpenOptionsFree(options);
    return tiff;
}

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

}  // namespace

std::string tiff_deflate_damage(const std::filesystem::path& path, std::span<const unsigned char> file) {
    const auto tiff = open_quietly(path);
    if (!tiff) return {};
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(tiff.get(), TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_ADOBE_DEFLATE && compression != COMPRESSION_DEFLATE) return {};
    const bool tiled = TIFFIsTiled(tiff.get());
    const std::uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff.get()) : TIFFNumberOfStrips(tiff.get());
    std::uint64_t* offsets = nullptr;
    std::uint64_t* sizes = nullptr;
    if (!TIFFGetField(tiff.get(), tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(tiff.get(), tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes))
        return {};
    // Room for one strip or tile, as the decode held.
    std::vector<unsigned char> pixels(tiled ? TIFFTileSize64(tiff.get()) : TIFFStripSize64(tiff.get()));
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) throw std::bad_alloc();
    for (std::uint32_t i = 0; i < pieces; ++i) {
        if (offsets[i] > file.size() || sizes[i] > file.size() - offsets[i])
            return "the TIFF data stops before the end of its image data";
        std::size_t produced = 0;
        // One whole zlib stream, checksum included, of no more than a strip's
        // pixels: zeros or garbage near its end come out as bad data, or as
        // more pixels than the strip holds.
        if (libdeflate_zlib_decompress(decompressor.get(), file.data() + offsets[i], sizes[i], pixels.data(),
                                       pixels.size(), &produced) != LIBDEFLATE_SUCCESS)
            return "the TIFF image data has been overwritten or garbled (its compressed data does not end "
                   "as it should)";
    }
    return {};
}

}  // namespace velmora::analysis
