// `velmora-cli stats`: the counts strip's count of every view.
#include <iostream>
#include <memory>

#include "catalogue/db.h"
#include "commands.h"
#include "library/views.h"
#include "row_output.h"
#include "words_language.h"

namespace velmora::cli {

void register_stats(CLI::App& app, int& status) {
    // Shared because the parser writes the flag and the callback reads it after this function has
    // returned.
    auto json = std::make_shared<bool>(false);
    auto* cmd = app.add_subcommand("stats", "Show how many images each view holds");
    cmd->add_flag("--json", *json, "Print the counts as a JSON object keyed by view");
    cmd->callback([json, &status] {
        db::init_db();
        const auto counts = views::load_counts();
        const Language language = words_language();
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        // A view and its count are matched by index alone, so counts.values must keep the order of
        // VIEWS.
        for (std::size_t i = 0; i < views::VIEWS.size(); ++i) {
            const views::View& view = views::VIEWS[i];
            // Text lines go out at once, tab-separated; JSON is gathered and printed after the
            // loop as one object. Only the text carries the word in the user's language, so the
            // JSON keys do not change with it.
            if (*json)
                out[std::string(view.key)] = counts.values[i];
            else
                std::cout << view.key << "\t" << view.word_in(language) << "\t" << counts.values[i] << "\n";
        }
        if (*json) std::cout << dump_json(out) << "\n";
        status = 0;
    });
}

}  // namespace velmora::cli
