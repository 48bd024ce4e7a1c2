// Test helpers shared by the engine and window tests.
#pragma once

#include <filesystem>

namespace velmora::test_support {

// Points VELMORA_DATA_DIR at a new empty folder of this test process.
// Call before anything reads the locations (first thing in main).
std::filesystem::path use_temp_data_dir();

// A new empty temporary folder, removed by the caller or left in /tmp.
std::filesystem::path make_temp_dir(const char* prefix);

// Deletes the catalogue file and every thumbnail: a fresh data folder.
void reset_catalogue();

}  // namespace velmora::test_support
