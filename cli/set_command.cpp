// `velmora-cli set ID [--status STATUS] [--stars N] [--json]`: a hand verdict
// and/or hand stars, exactly as the window's keys set them.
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
    std::string id;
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

// The change the options given ask for. Whether the id exists is checked by
// apply(), with every other change.
hand_decisions::HandChange change_of(const SetOptions& options, const std::vector<bool>& given) {
    if (std::ranges::find(given, true) == given.end())
        throw UsageError("nothing to set: give " + every_flag());
    hand_decisions::HandChange change{
        whole_number(options.id, "the image id", 1, std::numeric_limits<std::int64_t>::max()), {}};
    for (std::size_t i = 0; i < std::size(MARK_OPTIONS); ++i)
        if (given[i])
            marks::assign(change.marks, marks::column(MARK_OPTIONS[i].mark),
                          MARK_OPTIONS[i].parse(options.marks[i]));
    return change;
}

// The row as `list --json` shows it, with the columns a hand change touches.
void print_row(std::int64_t id, bool json) {
    db::Scope scope;
    catalogue::Fields fields;
    for (const marks::MarkColumn& column : marks::MARK_COLUMNS)
        fields.push_back(marks::shown_column(column).member);
    const Photo photo = catalogue::photos_by_id(scope.conn(), {id}, fields).front();
    const Marks shown = marks::shown_on(photo);
    if (json) {
        nlohmann::ordered_json row = {{"id", photo.id}};
        for (const marks::MarkColumn& column : marks::MARK_COLUMNS)
            std::visit(
                [&](const auto& value) {
                    if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, std::monostate>)
                        row[std::string(column.name)] = value;
                },
                marks::value_of(shown, column));
        std::cout << dump_json(nlohmann::ordered_json::array({row})) << "\n";
        return;
    }
    std::cout << "image " << id << " updated: " << shown.status->text() << ", " << *shown.stars << " stars\n";
}

}  // namespace

void register_set(CLI::App& app, int& status) {
    auto options = std::make_shared<SetOptions>();
    options->marks.resize(std::size(MARK_OPTIONS));
    auto* cmd = app.add_subcommand("set", "Set an image's verdict and/or stars by hand");
    cmd->add_option("id", options->id, "Image id (as `list` shows it)")->type_name("INT")->required();
    std::vector<CLI::Option*> mark_opts;
    for (std::size_t i = 0; i < std::size(MARK_OPTIONS); ++i)
        mark_opts.push_back(cmd->add_option(std::string(MARK_OPTIONS[i].flag), options->marks[i],
                                            std::string(MARK_OPTIONS[i].help))
                                ->type_name(std::string(MARK_OPTIONS[i].type_name)));
    cmd->add_flag("--json", options->json,
                  "Print the changed row as a JSON array like `list --json`, with id, review_status "
                  "and star_rating");
    cmd->footer(
        "An id, status or star value that cannot be used is refused with exit status 2, and "
        "nothing is changed.");
    cmd->callback([options, mark_opts, &status] {
        std::vector<bool> given;
        for (const CLI::Option* option : mark_opts) given.push_back(option->count() > 0);
        auto change = change_of(*options, given);
        db::init_db();
        if (change.marks.status && !change.marks.stars)
            change = keeping::verdict_by_hand(change.image_id, *change.marks.status->status());
        try {
            hand_decisions::apply({change});
        } catch (const std::invalid_argument& e) {
            // An id the catalogue does not hold, or stars out of range: what
            // the user typed. apply() has changed nothing.
            throw UsageError(e.what());
        }
        print_row(change.image_id, options->json);
        status = 0;
    });
}

}  // namespace velmora::cli
