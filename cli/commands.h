// Subcommands of velmora-cli. Each register_* adds one subcommand whose
// callback runs it and stores the exit status in `status`.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace velmora::cli {

void register_commands(CLI::App& app, int& status);

void register_info(CLI::App& app, int& status);
void register_analyse(CLI::App& app, int& status);
void register_scan(CLI::App& app, int& status);
void register_list(CLI::App& app, int& status);
void register_stats(CLI::App& app, int& status);
void register_set(CLI::App& app, int& status);
void register_export(CLI::App& app, int& status);
void register_xmp(CLI::App& app, int& status);

// The keys --view takes, in navigation order.
std::vector<std::string> view_keys();

}  // namespace velmora::cli
