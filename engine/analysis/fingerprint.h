// The content fingerprint of a file, on which exact duplicates are found.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::analysis {

// SHA-256 of the file's bytes as 64 lower-case hexadecimal digits, read in
// 1 MiB blocks. Throws ImageIOError when the file cannot be opened or read,
// and AnalysisStopped when `stop` is found raised before a block.
std::string sha256_file(const std::filesystem::path& path, const std::atomic<bool>* stop = nullptr);

// SHA-256 of `bytes`, written as sha256_file writes it.
std::string sha256_bytes(const std::vector<unsigned char>& bytes);

}  // namespace velmora::analysis
