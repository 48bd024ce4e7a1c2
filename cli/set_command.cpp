// `velmora-cli set ID... [--status STATUS] [--stars N] [--label LABEL] [--json]`:
// a hand verdict, hand stars and/or a colour label on each image, exactly as
// the window's keys set them.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "catalogue/db.h"
#include "catalogue/hand_decisions.h"
#include "catalogue/mark_columns.h"
#include "catalogue/photos.h"
#include "commands.h"
#include "library/keep_one.h"
#include "platform/text.h"
#include "row_output.h"
#include "usage_error.h"

namespace velmora::cli {

namespace {

// Numbers are taken as text: CLI11 reads "" as 0 and clamps a number past
// the int64 range to its end, and either would change a value nobody asked for.
struct SetOptions {
    std::vector<std::string> ids;
    std::vector<std::string> marks;  // the text of each option of MARK_OPTIONS
    bool json = false;
};

// Plain decimal digits from `low` to `high`; anything else is refused.
std::int64_t whole_number(const std::string& text, const std::string& what, std::int64_t low,
                          std::int64_t high) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high)
        throw UsageError(what + " must be a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + text + "'");
    return value;
}

schema::Value status_option(const std::string& text) {
    if (!status_from_key(text))
        throw UsageError("unknown status '" + text + "' (expected selected, weak, empty or waste)");
    return text;
}

schema::Value stars_option(const std::string& text) { return whole_number(text, "--stars", 0, 5); }

schema::Value label_option(const std::string& text) {
    if (!label_from_key(text))
        throw UsageError("unknown label '" + text + "' (expected red, yellow, green, blue or none)");
    return text;
}

// The option that sets each mark (catalogue/mark_columns.h).
struct MarkOption {
    std::string_view mark;  // the mark's column
    std::string_view flag;
    std::string_view type_name;
    std::string_view help;
    // The mark the text gives; UsageError for text that gives none.
    schema::Value (*parse)(const std::string& text);
};

constexpr MarkOption MARK_OPTIONS[] = {
    {"review_status", "--status", "STATUS", "Verdict: selected, weak, empty or waste", status_option},
    {"star_rating", "--stars", "INT", "Stars 1 to 5; 0 restores the scan's stars", stars_option},
    {"label", "--label", "LABEL", "Colour label: red, yellow, green or blue; none takes it off",
     label_option},
};

// "--a, --b and/or --c".
std::string every_flag() {
    std::string flags;
    for (std::size_t i = 0; i < std::size(MARK_OPTIONS); ++i)
        flags.append(i == 0                             ? ""
                     : i + 1 == std::size(MARK_OPTIONS) ? " and/or "
                                                        : ", ")
            .append(MARK_OPTIONS[i].flag);
    return flags;
}

// The change of each id that the options given ask for. Whether the ids
// exist is checked by apply(), with every other change.
std::vector<hand_decisions::HandChange> changes_of(const SetOptions& options,
                                                   const std::vector<bool>& given) {
    if (std::ranges::find(given, true) == given.end())
        throw UsageError("nothing to set: give " + every_flag());
    Marks marks;
    for (std::size_t i = 0; i < std::size(MARK_OPTIONS); ++i)
        if (given[i])
            marks::assign(marks, marks::column(MARK_OPTIONS[i].mark),
                          MARK_OPTIONS[i].parse(options.marks[i]));
    std::vector<hand_decisions::HandChange> changes;
    for (const std::string& id : options.ids)
        changes.push_back(
            {whole_number(id, "the image id", 1, std::numeric_limits<std::int64_t>::max()), marks});
    return changes;
}

// The rows as `list --json` shows them, with the columns a hand change touches.
void print_rows(const std::vector<std::int64_t>& ids, bool json) {
    db::Scope scope;
    catalogue::Fields fields;
    for (const marks::MarkColumn& column : marks::MARK_COLUMNS)
        fields.push_back(marks::shown_column(column).member);
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const Photo& photo : catalogue::photos_by_id(scope.conn(), ids, fields)) {
        if (json) {
            nlohmann::ordered_json row = {{"id", photo.id}};
            for (const marks::MarkColumn& column : marks::MARK_COLUMNS)
                row[std::string(column.name)] = column_json(photo, marks::shown_column(column));
            rows.push_back(std::move(row));
            continue;
        }
        std::cout << "image " << photo.id << " updated: " << text::terminal_safe(photo.review_status.text())
                  << ", " << photo.star_rating << " stars";
        if (photo.label != Label::None) std::cout << ", label " << label_key(photo.label);
        std::cout << "\n";
    }
    if (json) std::cout << dump_json(rows) << "\n";
}

}  // namespace

void register_set(CLI::App& app, int& status) {
    auto options = std::make_shared<SetOptions>();
    options->marks.resize(std::size(MARK_OPTIONS));
    auto* cmd = app.add_subcommand("set", "Set images' verdict, stars and/or colour label by hand");
    cmd->add_option("ids", options->ids, "Image ids (as `list` shows them)")->type_name("INT")->required();
    std::vector<CLI::Option*> mark_opts;
    for (std::size_t i = 0; i < std::size(MARK_OPTIONS); ++i)
        mark_opts.push_back(cmd->add_option(std::string(MARK_OPTIONS[i].flag), options->marks[i],
                                            std::string(MARK_OPTIONS[i].help))
                                ->type_name(std::string(MARK_OPTIONS[i].type_name)));
    cmd->add_flag("--json", options->json,
                  "Print the changed rows as a JSON array like `list --json`, with id, review_status, "
                  "star_rating and label (null for none)");
    cmd->footer(
        "An id, status, star value or label that cannot be used is refused with exit status 2, and "
        "nothing is changed. Several ids get the same marks, all in one step.");
    cmd->callback([options, mark_opts, &status] {
        std::vector<bool> given;
        for (const CLI::Option* option : mark_opts) given.push_back(option->count() > 0);
        auto changes = changes_of(*options, given);
        db::init_db();
        std::vector<std::int64_t> ids;
        try {
            for (auto& change : changes) {
                if (std::ranges::find(ids, change.image_id) == ids.end()) ids.push_back(change.image_id);
                // A verdict gives stars as the window's keys give them, unless stars were asked for.
                if (change.marks.status && !change.marks.stars)
                    change.marks.stars =
                        keeping::verdict_by_hand(change.image_id, *change.marks.status->status()).marks.stars;
            }
            hand_decisions::apply(changes);
        } catch (const std::invalid_argument& e) {
            // An id the catalogue does not hold, or stars out of range: what
            // the user typed. apply() has changed nothing.
            throw UsageError(e.what());
        }
        print_rows(ids, options->json);
        status = 0;
    });
}

}  // namespace velmora::cli
