// Runs velmora-cli as a separate process on the test's data folder
// (VELMORA_DATA_DIR is inherited).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "checkout.h"

namespace velmora::test_support {

struct CliRun {
    int status;
    std::string out;
};

// `args` come already shell-quoted; stdout is captured, and stderr merged
// into it when `merge_stderr`. `environment` ("NAME='value' ...") is set
// for this run alone.
inline CliRun cli(const std::string& args, bool merge_stderr = false, const std::string& environment = {}) {
    const std::string command = (environment.empty() ? "" : environment + " ") + test_support::cli_path() +
                                " " + args + (merge_stderr ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int raw = pclose(pipe);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
}

}  // namespace velmora::test_support
