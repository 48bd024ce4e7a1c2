// Where the tests find the repository's files and the command-line program.
// Both paths live in one file generated into the build folder, so no other
// compile line carries them and a compiler cache serves every clone alike.
#pragma once

#include <filesystem>
#include <string>

namespace velmora::test_support {

// The repository's top folder (sample_data/, tests/data/).
const std::filesystem::path& source_dir();

// velmora-cli as built beside the tests.
const std::string& cli_path();

}  // namespace velmora::test_support
