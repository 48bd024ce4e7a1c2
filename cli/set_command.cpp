// `velmora-cli set ID [--status STATUS] [--stars N]`: a hand verdict and/or
// hand stars, exactly as the window's keys set them.
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "commands.h"
#include "db.h"
#include "hand_decisions.h"

namespace velmora::cli {

namespace {

struct SetOptions {
    std::int64_t id = 0;
    std::string status;
    int stars = -1;
};

}  // namespace

void register_set(CLI::App& app, int& status) {
    auto options = std::make_shared<SetOptions>();
    auto* cmd = app.add_subcommand("set", "Set an image's verdict and/or stars by hand");
    cmd->add_option("id", options->id, "Image id (as `list` shows it)")->required();
    auto* status_opt =
        cmd->add_option("--status", options->status, "Verdict: selected, weak, empty or waste");
    auto* stars_opt = cmd->add_option("--stars", options->stars, "Stars 1 to 5; 0 restores the scan's stars");
    cmd->callback([options, status_opt, stars_opt, &status] {
        if (!*status_opt && !*stars_opt)
            throw std::invalid_argument("nothing to set: give --status and/or --stars");
        db::init_db();
        hand_decisions::HandChange change{options->id, std::nullopt, std::nullopt};
        if (*status_opt) change.status = options->status;
        if (*stars_opt) change.stars = options->stars;
        hand_decisions::apply({change});
        std::cout << "image " << options->id << " updated\n";
        status = 0;
    });
}

}  // namespace velmora::cli
