// `velmora-cli info`: where the data lives and how many rows it holds.
#include <iostream>
#include <memory>

#include "catalogue/cache.h"
#include "catalogue/db.h"
#include "commands.h"
#include "platform/path_text.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "row_output.h"

namespace velmora::cli {

void register_info(CLI::App& app, int& status) {
    auto* cmd = app.add_subcommand(
        "info", "Create the data folders and catalogue if missing, and show where they are");
    // add_flag keeps a reference to the bool, which must outlive this function; the callback's
    // copy of the pointer sees to that.
    auto json = std::make_shared<bool>(false);
    cmd->add_flag("--json", *json, "Print the locations and the row count as a JSON object");
    cmd->callback([json, &status] {
        // Must come before the count: on a first run it makes the catalogue that the query reads.
        db::init_db();
        db::Scope scope;
        // COUNT(*) returns exactly one row even for an empty table, so execAndGet has a value to
        // give.
        const auto count = scope.conn().execAndGet("SELECT COUNT(*) FROM images").getInt64();
        const auto& loc = paths::locations();
        if (*json) {
            // The paths go in without terminal_safe, whose escapes would change the path that a
            // program reads back.
            const nlohmann::ordered_json out = {{"data_folder", utf8_of(loc.DATA_DIR)},
                                                {"catalogue", utf8_of(loc.DB_PATH)},
                                                {"thumbnail_folder", utf8_of(loc.THUMBS_DIR)},
                                                {"analysis_cache", utf8_of(cache::cache_file())},
                                                {"rows", count}};
            std::cout << dump_json(out) << "\n";
            status = 0;
            return;
        }
        // Labels are padded to 18 columns, one more than "thumbnail folder:" needs. A longer label
        // means widening all five.
        std::cout << "data folder:      " << text::terminal_safe(utf8_of(loc.DATA_DIR)) << "\n"
                  << "catalogue:        " << text::terminal_safe(utf8_of(loc.DB_PATH)) << "\n"
                  << "thumbnail folder: " << text::terminal_safe(utf8_of(loc.THUMBS_DIR)) << "\n"
                  << "analysis cache:   " << text::terminal_safe(utf8_of(cache::cache_file())) << "\n"
                  << "rows:             " << count << "\n";
        status = 0;
    });
}

}  // namespace velmora::cli
