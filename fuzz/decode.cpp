// A file's decode as the scan takes it, on any content: the check of its
// first bytes, then its rows streamed into the analysis sample, with the
// decode limits (pixel count, memory budget) in force. The decoders read
// files by name, so each input is written to a file in a folder of this
// process. Its last byte gives the file's name, a RAW one (LibRaw as the
// fallback) or not, and is not part of the content. A damaged or unknown
// file must fail with one of the two per-file failures; any other exception
// would end a whole scan.
#include "analysis/decode.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/errors.h"
#include "analysis/resample.h"

namespace fs = std::filesystem;
using namespace velmora::analysis;

namespace {

fs::path folder;

void remove_folder() { fs::remove_all(folder); }

void write_file(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    for (std::size_t at = 0; at < size;) {
        const ssize_t wrote = ::write(fd, data + at, size - at);
        if (wrote <= 0) std::abort();
        at += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string name = (fs::temp_directory_path() / "velmora-fuzz-decode-XXXXXX").string();
    if (!::mkdtemp(name.data())) std::abort();
    folder = name;
    std::atexit(remove_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const fs::path path = folder / (data[size - 1] & 1 ? "input.dng" : "input.jpg");
    write_file(path, data, size - 1);
    try {
        require_image_content(path);
        SourceImage source(path, SAMPLE_BOX);
        const Size sample = fit_size(source.photo_width(), source.photo_height(), SAMPLE_BOX, SAMPLE_BOX);
        RowResizer sampler(source.width(), source.height(), 3, sample.width, sample.height);
        source.read_rows(
            [&](int y, const std::uint8_t* row, std::size_t readable) { sampler.add_row(y, row, readable); });
        sampler.finish();
    } catch (const ImageIOError&) {
    } catch (const UnidentifiedImageError&) {
    }
    return 0;
}
