/*
 * Hands the program's CLI::App and exit status to the register function of each subcommand, and
 * copies the keys of views::VIEWS into strings for checking --view.
 */
#include "commands.h"

#include "domain/views.h"

namespace velmora::cli {

void register_commands(CLI::App& app, int& status) {
    register_info(app, status);
    register_analyse(app, status);
    register_scan(app, status);
    register_list(app, status);
    register_stats(app, status);
    register_set(app, status);
    register_export(app, status);
    register_xmp(app, status);
}

std::vector<std::string> view_keys() {
    std::vector<std::string> keys;
    for (const views::View& view : views::VIEWS) keys.emplace_back(view.key);
    return keys;
}

}  // namespace velmora::cli
