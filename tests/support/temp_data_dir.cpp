/*
 * Makes uniquely named temporary folders, publishes one through the environment, and resets by
 * deleting the reported data folder.
 */
#include "temp_data_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/paths.h"

namespace velmora::test_support {

namespace fs = std::filesystem;

fs::path make_temp_dir(const char* prefix) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so tmpl then holds the created path.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

fs::path use_temp_data_dir() {
    fs::path dir = make_temp_dir("velmora-test-data-");
    setenv("VELMORA_DATA_DIR", dir.c_str(), 1);
    return dir;
}

void reset_catalogue() {
    const auto& loc = paths::locations();
    std::error_code ec;
    // Removes the folder itself too; filesystem errors land in ec instead of throwing.
    fs::remove_all(loc.DATA_DIR, ec);
}

}  // namespace velmora::test_support
