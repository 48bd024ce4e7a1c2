// `velmora-cli list`: the rows of one view, as the window lists them.
#include <iostream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "catalogue/db.h"
#include "commands.h"
#include "library/views.h"
#include "row_output.h"

namespace velmora::cli {

namespace {

struct ListOptions {
    std::string view = "all";
    std::string search;
    bool json = false;
};

std::vector<std::string> view_keys() {
    std::vector<std::string> keys;
    for (const auto& [key, label] : views::VIEW_LABELS) keys.emplace_back(key);
    return keys;
}

// Columns worth a glance in a terminal; --json gives every column. Texts are
// escaped, so each row stays one line of tab-separated cells.
constexpr const char* TEXT_COLUMNS[] = {"id",          "review_status", "star_rating",   "quality_score",
                                        "exact_group", "name_group",    "similar_group", "tags",
                                        "path"};

void print_rows(const std::vector<db::CatalogueRow>& rows) {
    for (std::size_t i = 0; i < std::size(TEXT_COLUMNS); ++i) std::cout << (i ? "\t" : "") << TEXT_COLUMNS[i];
    std::cout << "\n";
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < std::size(TEXT_COLUMNS); ++i) {
            std::cout << (i ? "\t" : "");
            // Reals as the shortest text (80.5, not 80.500000).
            if (const auto* value = row.find(TEXT_COLUMNS[i]);
                value && std::holds_alternative<double>(*value))
                std::cout << std::get<double>(*value);
            else
                std::cout << escape_text(row.text(TEXT_COLUMNS[i]));
        }
        std::cout << "\n";
    }
}

}  // namespace

void register_list(CLI::App& app, int& status) {
    auto opts = std::make_shared<ListOptions>();
    auto* cmd = app.add_subcommand("list", "List the catalogue rows of one view");
    cmd->footer(
        "Rows are tab-separated lines. In their texts a backslash is written \\\\, tab, newline and "
        "carriage return \\t \\n \\r, and any other control character or byte that is not UTF-8 "
        "\\xHH per byte.");
    cmd->add_option("--view", opts->view, "View key")
        ->check(CLI::IsMember(view_keys()))
        ->capture_default_str();
    cmd->add_option("--search", opts->search, "File-name search text");
    cmd->add_flag("--json", opts->json,
                  "Print the rows as a JSON array, one object per row; a path that is not valid UTF-8 "
                  "also comes as path_bytes, the base64 of its bytes");
    cmd->callback([opts, &status] {
        db::init_db();
        const auto rows = views::query_rows(opts->view, opts->search);
        if (opts->json) {
            nlohmann::ordered_json out = nlohmann::ordered_json::array();
            for (const auto& row : rows) out.push_back(row_to_json(row));
            std::cout << dump_json(out) << "\n";
        } else {
            print_rows(rows);
        }
        status = 0;
    });
}

}  // namespace velmora::cli
