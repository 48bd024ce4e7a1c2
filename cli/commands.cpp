#include "commands.h"

namespace velmora::cli {

void register_commands(CLI::App& app, int& status) {
    register_info(app, status);
    register_analyse(app, status);
    register_scan(app, status);
    register_list(app, status);
    register_stats(app, status);
    register_set(app, status);
    register_export(app, status);
}

}  // namespace velmora::cli
