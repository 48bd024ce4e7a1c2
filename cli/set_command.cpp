// `velmora-cli set ID [--status STATUS] [--stars N] [--json]`: a hand verdict
// and/or hand stars, exactly as the window's keys set them.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "catalogue/db.h"
#include "catalogue/hand_decisions.h"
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
    std::string status;
    std::string stars;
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

// The change the options ask for. Whether the id exists is checked by
// apply(), with every other change.
hand_decisions::HandChange change_of(const SetOptions& options, bool has_status, bool has_stars) {
    if (!has_status && !has_stars) throw UsageError("nothing to set: give --status and/or --stars");
    hand_decisions::HandChange change{
        whole_number(options.id, "the image id", 1, std::numeric_limits<std::int64_t>::max()), std::nullopt,
        std::nullopt};
    if (has_status) {
        change.status = status_from_key(options.status);
        if (!change.status)
            throw UsageError("unknown status '" + options.status +
                             "' (expected selected, weak, empty or waste)");
    }
    if (has_stars) change.stars = static_cast<int>(whole_number(options.stars, "--stars", 0, 5));
    return change;
}

// The row as `list --json` shows it, with the columns a hand change touches.
void print_row(std::int64_t id, bool json) {
    db::Scope scope;
    const Photo photo =
        catalogue::photos_by_id(scope.conn(), {id}, {&Photo::review_status, &Photo::star_rating}).front();
    const std::string status(photo.review_status.text());
    if (json) {
        nlohmann::ordered_json row = {
            {"id", photo.id}, {"review_status", status}, {"star_rating", photo.star_rating}};
        std::cout << dump_json(nlohmann::ordered_json::array({row})) << "\n";
        return;
    }
    std::cout << "image " << id << " updated: " << status << ", " << photo.star_rating << " stars\n";
}

}  // namespace

void register_set(CLI::App& app, int& status) {
    auto options = std::make_shared<SetOptions>();
    auto* cmd = app.add_subcommand("set", "Set an image's verdict and/or stars by hand");
    cmd->add_option("id", options->id, "Image id (as `list` shows it)")->type_name("INT")->required();
    auto* status_opt = cmd->add_option("--status", options->status, "Verdict: selected, weak, empty or waste")
                           ->type_name("STATUS");
    auto* stars_opt = cmd->add_option("--stars", options->stars, "Stars 1 to 5; 0 restores the scan's stars")
                          ->type_name("INT");
    cmd->add_flag("--json", options->json,
                  "Print the changed row as a JSON array like `list --json`, with id, review_status "
                  "and star_rating");
    cmd->footer(
        "An id, status or star value that cannot be used is refused with exit status 2, and "
        "nothing is changed.");
    cmd->callback([options, status_opt, stars_opt, &status] {
        auto change = change_of(*options, status_opt->count() > 0, stars_opt->count() > 0);
        db::init_db();
        if (change.status && !change.stars)
            change = keeping::verdict_by_hand(change.image_id, *change.status);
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
