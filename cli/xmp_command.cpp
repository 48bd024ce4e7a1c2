// `velmora-cli xmp`: XMP sidecars with the photos' stars, verdicts and tags
// beside the originals, for an editor to read. Only .xmp files are created
// or updated; an existing sidecar keeps everything but our fields.
#include <iostream>
#include <memory>
#include <string>

#include "catalogue/db.h"
#include "commands.h"
#include "library/original_sidecars.h"
#include "platform/path_text.h"
#include "platform/text.h"
#include "row_output.h"
#include "selection.h"

namespace velmora::cli {

namespace {

struct XmpOptions {
    Selection selection;
    std::string naming = "stem";
    bool dry_run = false;
    bool json = false;
};

nlohmann::ordered_json paths_json(const sidecar::SidecarPlan& plan, bool existing) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& s : plan.sidecars)
        if (s.exists == existing) out.push_back(utf8_of(s.path));
    return out;
}

void print_plan(const sidecar::SidecarPlan& plan, bool json) {
    if (json) {
        std::cout << dump_json({{"create", paths_json(plan, false)},
                                {"update", paths_json(plan, true)},
                                {"refused", failures_json(plan.refused)}})
                  << "\n";
        return;
    }
    for (const auto& s : plan.sidecars)
        std::cout << (s.exists ? "update " : "create ") << text::terminal_safe(utf8_of(s.path)) << "\n";
    std::cout << "would create " << plan.creates() << " and update " << plan.updates()
              << " XMP sidecars beside the originals (no photo is touched)\n";
}

void print_report(const sidecar::SidecarReport& report, const sidecar::SidecarPlan& plan, bool json) {
    if (json) {
        std::cout << dump_json({{"created", report.created},
                                {"updated", report.updated},
                                {"unchanged", report.unchanged},
                                {"failures", failures_json(report.failures)},
                                {"refused", failures_json(plan.refused)}})
                  << "\n";
        return;
    }
    std::cout << "created " << report.created << ", updated " << report.updated << " and left "
              << report.unchanged << " unchanged XMP sidecars beside the originals (no photo was touched)\n";
    for (const auto& f : report.failures)
        std::cerr << "not written: " << text::terminal_safe(f.file) << ": " << text::terminal_safe(f.reason)
                  << "\n";
}

}  // namespace

void register_xmp(CLI::App& app, int& status) {
    auto opts = std::make_shared<XmpOptions>();
    auto* cmd =
        app.add_subcommand("xmp", "Write XMP sidecars (stars, verdict, tags) beside the original photos");
    add_selection(cmd, opts->selection, "each of them");
    cmd->add_option("--naming", opts->naming, "Sidecar names: stem (IMG_1.xmp) or full (IMG_1.JPG.xmp)")
        ->check(CLI::IsMember({"stem", "full"}))
        ->capture_default_str();
    cmd->add_flag("--dry-run", opts->dry_run, "Only list the sidecars that would be created or updated");
    cmd->add_flag("--json", opts->json, "Print the outcome as a JSON object");
    cmd->footer(
        "A photo with a RAW file gets its sidecar beside the RAW file. An existing sidecar (an editor's) "
        "keeps every other field; one that cannot be read as XMP is left alone and reported. Exit "
        "status 1 when a sidecar was not written.");
    cmd->callback([opts, &status] {
        db::init_db();
        sidecar::SidecarPlan plan;
        try {
            plan = sidecar::plan_beside_originals(selected_rows(opts->selection),
                                                  *sidecar::naming_from_key(opts->naming));
        } catch (const std::invalid_argument& e) {
            std::cerr << "error: " << text::terminal_safe(e.what()) << "\n";
            status = 2;
            return;
        }
        if (!opts->json)
            for (const auto& f : plan.refused)
                std::cerr << "skipped: " << text::terminal_safe(f.file) << ": "
                          << text::terminal_safe(f.reason) << "\n";
        if (opts->dry_run) {
            print_plan(plan, opts->json);
            status = plan.refused.empty() ? 0 : 1;
            return;
        }
        const sidecar::SidecarReport report = sidecar::write_planned(plan);
        print_report(report, plan, opts->json);
        status = report.failures.empty() && plan.refused.empty() ? 0 : 1;
    });
}

}  // namespace velmora::cli
