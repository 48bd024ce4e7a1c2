// The photo facts reader on any file content: the metadata library parses
// whatever EXIF, TIFF or RAW structure the bytes claim, and our code reads
// the capture time, camera and exposure from what it found.
#include "analysis/photo_facts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmora::analysis::read_metadata_facts({data, size});
    return 0;
}
