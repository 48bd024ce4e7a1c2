// `velmora-cli list`: the rows of one view, as the window lists them.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/db.h"
#include "commands.h"
#include "library/views.h"
#include "platform/text.h"
#include "row_output.h"

namespace velmora::cli {

namespace {

// capture_default_str copies these values into the help at registration. CLI11 runs its checks on
// given values, not on these defaults, so a new default must itself be a key the check would take.
struct ListOptions {
    std::string view = "all";
    std::string search;
    std::string sort = "quality";
    int min_stars = 0;
    std::string focus = "any";
    std::string label = "any";
    bool json = false;
};

// "any", then every label's key.
std::vector<std::string> label_filter_keys() {
    // "any" is the filter's own word for no choice and not a label, so it is added by hand; the
    // labels follow from LABEL_KEYS.
    std::vector<std::string> keys = {"any"};
    keys.insert(keys.end(), std::begin(LABEL_KEYS), std::end(LABEL_KEYS));
    return keys;
}

// Columns worth a glance in a terminal; --json gives every column. Texts are
// escaped, so each row stays one line of tab-separated cells.
void print_rows(const std::vector<Photo>& rows) {
    // The nine names must stay in the order of the cells written in the loop, so a new column
    // means a change in both. With no rows this header is still printed.
    std::cout << "id\treview_status\tstar_rating\tquality_score\texact_group\tname_group\tsimilar_"
                 "group\ttags\tpath\n";
    // Numbers go out as they are. Texts are escaped cell by cell, so a tab inside a file name
    // prints as a backslash and a t and does not start a new column.
    for (const Photo& p : rows) {
        // The quality as the shortest text (80.5, not 80.500000).
        std::cout << p.id << "\t" << text::terminal_safe(p.review_status.text()) << "\t" << p.star_rating
                  << "\t" << p.quality_score << "\t" << text::terminal_safe(p.exact_group) << "\t"
                  << text::terminal_safe(p.name_group) << "\t" << text::terminal_safe(p.similar_group) << "\t"
                  << text::terminal_safe(p.tags) << "\t" << text::terminal_safe(p.path) << "\n";
    }
}

}  // namespace

void register_list(CLI::App& app, int& status) {
    auto opts = std::make_shared<ListOptions>();
    auto* cmd = app.add_subcommand("list", "List the catalogue rows of one view");
    // The backslashes are doubled once more for the C++ literal: four in the source print as two,
    // and two before a letter print as one. The wording describes terminal_safe, so the two have
    // to change together.
    cmd->footer(
        "Rows are tab-separated lines. In their texts a backslash is written \\\\, tab, newline and "
        "carriage return \\t \\n \\r, and any other control character, invisible format character "
        "(such as a bidi override or a zero-width space), line or paragraph separator, or byte that is "
        "not UTF-8 \\xHH per byte.");
    // The allowed keys come from views::VIEWS through view_keys(), so a view added there is
    // accepted here without an edit.
    cmd->add_option("--view", opts->view, "View key")
        ->check(CLI::IsMember(view_keys()))
        ->capture_default_str();
    cmd->add_option("--search", opts->search,
                    "Search text, found in the file name or in the folders below the scanned folder");
    cmd->add_option("--sort", opts->sort,
                    "Order: quality (verdict, then quality), time (capture time, oldest first; ties by "
                    "file name) or name")
        ->check(CLI::IsMember(
            std::vector<std::string>(std::begin(views::ORDER_KEYS), std::end(views::ORDER_KEYS))))
        ->capture_default_str();
    // Range includes both ends, so 0 and 5 are accepted while -1 and 6 are refused before the
    // callback runs.
    cmd->add_option("--min-stars", opts->min_stars, "Only photos with at least this many stars")
        ->check(CLI::Range(0, 5))
        ->capture_default_str();
    cmd->add_option("--focus", opts->focus,
                    "any, or soft: only photos out of focus, well softer at 100 % than the sharpest of their "
                    "group")
        ->check(CLI::IsMember(
            std::vector<std::string>(std::begin(FOCUS_FILTER_KEYS), std::end(FOCUS_FILTER_KEYS))))
        ->capture_default_str();
    // The check takes its keys from label_filter_keys(), but the help text spells them out by hand
    // and must be edited when a label is added.
    cmd->add_option("--label", opts->label,
                    "any, none (only photos with no colour label) or red, yellow, green, blue (only photos "
                    "with that label)")
        ->check(CLI::IsMember(label_filter_keys()))
        ->capture_default_str();
    cmd->add_flag("--json", opts->json,
                  "Print the rows as a JSON array, one object per row; a path that is not valid UTF-8 "
                  "also comes as path_bytes, the base64 of its bytes; companions lists the RAW files "
                  "that go with the photo; exif holds when and how it was taken (captured_at, "
                  "captured_at_source exif or file, make, model, serial, lens, exposure_time, f_number, iso, "
                  "focal_length_mm; null when absent); focus holds the detail where the photo is "
                  "sharpest and whether it is soft within its group (null in no group), or is null "
                  "when it was not measured; label is the colour label, null for none; by_hand holds the "
                  "marks set by hand (review_status, star_rating, label), {} for none");
    cmd->callback([opts, &status] {
        db::init_db();
        // The two dereferences have no test of their own. They rely on the IsMember checks above,
        // which stop an unknown key during parsing, so each key list and its from_key function
        // must stay in step. The label is passed on without a dereference.
        const auto rows = views::query_rows(opts->view, opts->search,
                                            {.order = *views::order_from_key(opts->sort),
                                             .min_stars = opts->min_stars,
                                             .focus = *focus_filter_from_key(opts->focus),
                                             .label = label_from_key(opts->label)});
        if (opts->json) {
            // Starts as an array so that an empty view prints [] and not null, which is what a
            // default-made json value would give.
            nlohmann::ordered_json out = nlohmann::ordered_json::array();
            for (const auto& row : rows) out.push_back(row_to_json(row));
            std::cout << dump_json(out) << "\n";
        } else {
            print_rows(rows);
        }
        // An empty result is still a success.
        status = 0;
    });
}

}  // namespace velmora::cli
