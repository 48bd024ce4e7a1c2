#include "commands.h"

namespace velmora::cli {

void register_commands(CLI::App& app, int& status) {
    register_info(app, status);
    register_analyse(app, status);
}

}  // namespace velmora::cli
