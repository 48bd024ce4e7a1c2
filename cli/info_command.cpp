// `velmora-cli info`: where the data lives and how many rows it holds.
#include <iostream>

#include "cache.h"
#include "commands.h"
#include "db.h"
#include "paths.h"

namespace velmora::cli {

void register_info(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand(
        "info", "Create the data folders and catalogue if missing, and show where they are");
    cmd->callback([&status] {
        db::init_db();
        db::Scope scope;
        const auto count = scope.conn().execAndGet("SELECT COUNT(*) FROM images").getInt64();
        const auto& loc = paths::locations();
        std::cout << "data folder:      " << loc.DATA_DIR.string() << "\n"
                  << "catalogue:        " << loc.DB_PATH.string() << "\n"
                  << "thumbnail folder: " << loc.THUMBS_DIR.string() << "\n"
                  << "analysis cache:   " << cache::cache_file().string() << "\n"
                  << "rows:             " << count << "\n";
        status = 0;
    });
}

}  // namespace velmora::cli
