// Peak memory of analysing a folder on eight workers at once, the most a scan
// ever runs: every image file directly in the folder goes through
// process_image, as a scan would analyse it. Prints each file's outcome and
// the peak resident size of the process. bench/memory_benchmark.sh makes a
// folder of large inputs and runs this under /usr/bin/time -v.
//
//   build/bin/memory_ceiling FOLDER [WORKERS]
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/errors.h"
#include "analysis/record.h"

namespace fs = std::filesystem;
using namespace velmora::analysis;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [WORKERS]\n", argv[0]);
        return 2;
    }
    const int workers = argc > 2 ? std::atoi(argv[2]) : 8;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(argv[1]))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::atomic<std::size_t> next = 0;
    std::mutex print;
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w) {
        pool.emplace_back([&] {
            for (std::size_t i; (i = next++) < files.size();) {
                std::string outcome;
                try {
                    const ImageRecord r = process_image(files[i]);
                    outcome = std::to_string(r.width) + " x " + std::to_string(r.height);
                } catch (const ImageIOError& e) {
                    outcome = std::string("failed: ") + e.what();
                } catch (const UnidentifiedImageError& e) {
                    outcome = std::string("failed: ") + e.what();
                }
                std::lock_guard lock(print);
                std::printf("%-28s %s\n", files[i].filename().c_str(), outcome.c_str());
            }
        });
    }
    for (auto& thread : pool) thread.join();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("workers: %d, files: %zu, peak resident: %ld MB\n", workers, files.size(),
                usage.ru_maxrss / 1024);
}
