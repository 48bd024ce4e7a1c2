// `velmora-cli xmp`: XMP sidecars with the photos' stars, verdicts and tags
// beside the originals, for an editor to read. Only .xmp files are created
// or updated; an existing sidecar keeps everything but our fields.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/db.h"
#include "commands.h"
#include "library/original_sidecars.h"
#include "platform/path_text.h"
#include "platform/text.h"
#include "profile_option.h"
#include "row_output.h"
#include "selection.h"

namespace velmora::cli {

namespace {

// Filled by the option parser and read by the callback, both after register_xmp has returned, so
// register_xmp holds it through a shared pointer and not as a local.
struct XmpOptions {
    Selection selection;
    ProfileOption profile;
    bool dry_run = false;
    bool json = false;
};

// Starts from an explicit array because a default JSON value is null: with no paths the result is
// [] and a reader can loop over it without a special case.
nlohmann::ordered_json paths_json(const std::vector<std::filesystem::path>& paths) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& p : paths) out.push_back(utf8_of(p));
    return out;
}

// What a dry run found: the sidecars it would create and update by name, and
// the same failures the write would report.
void print_dry_run(const sidecar::SidecarReport& report, const sidecar::SidecarPlan& plan, bool json) {
    // The refusals go into the object here because the callback prints its "skipped" lines only
    // without --json.
    if (json) {
        std::cout << dump_json({{"create", paths_json(report.created)},
                                {"update", paths_json(report.updated)},
                                {"unchanged", paths_json(report.unchanged)},
                                {"failures", failures_json(report.failures)},
                                {"refused", failures_json(plan.refused)}})
                  << "\n";
        return;
    }
    for (const auto& p : report.created) std::cout << "create " << text::terminal_safe(utf8_of(p)) << "\n";
    for (const auto& p : report.updated) std::cout << "update " << text::terminal_safe(utf8_of(p)) << "\n";
    // Unchanged sidecars are counted but not named in the text form. With two to create, one to
    // update and three unchanged, three path lines come first, then "would create 2, update 1 and
    // leave 3".
    std::cout << "would create " << report.created.size() << ", update " << report.updated.size()
              << " and leave " << report.unchanged.size()
              << " unchanged XMP sidecars beside the originals (no photo is touched)\n";
    for (const auto& f : report.failures)
        std::cerr << "would not write: " << text::terminal_safe(f.file) << ": "
                  << text::terminal_safe(f.reason) << "\n";
}

// After a real write the JSON carries counts where the dry run carries lists of paths: two new
// sidecars give "created": 2 here, but "create" with two paths there. "unchanged" is a key in
// both, a number here and an array there, so a reader has to know which mode it asked for.
void print_report(const sidecar::SidecarReport& report, const sidecar::SidecarPlan& plan, bool json) {
    if (json) {
        std::cout << dump_json({{"created", report.created.size()},
                                {"updated", report.updated.size()},
                                {"unchanged", report.unchanged.size()},
                                {"failures", failures_json(report.failures)},
                                {"refused", failures_json(plan.refused)}})
                  << "\n";
        return;
    }
    std::cout << "created " << report.created.size() << ", updated " << report.updated.size() << " and left "
              << report.unchanged.size()
              << " unchanged XMP sidecars beside the originals (no photo was touched)\n";
    for (const auto& f : report.failures)
        std::cerr << "not written: " << text::terminal_safe(f.file) << ": " << text::terminal_safe(f.reason)
                  << "\n";
}

}  // namespace

// Only declares the subcommand; the work is done in the callback, when the parser meets "xmp".
// `status` is captured by reference, so the caller's variable has to outlive the parsing.
void register_xmp(CLI::App& app, int& status) {
    auto opts = std::make_shared<XmpOptions>();
    auto* cmd =
        app.add_subcommand("xmp", "Write XMP sidecars (stars, verdict, tags) beside the original photos");
    add_selection(cmd, opts->selection, "each of them");
    add_profile_option(cmd, opts->profile);
    cmd->add_flag("--dry-run", opts->dry_run,
                  "Only list what would be created, updated or left alone, reading every existing sidecar "
                  "as the write would");
    cmd->add_flag("--json", opts->json, "Print the outcome as a JSON object");
    cmd->footer(
        "A photo with a RAW file gets its sidecar beside the RAW file, or with --profile per-file one beside "
        "each of its files, the JPEG of a RAW+JPEG pair too. An existing sidecar (an editor's) "
        "keeps every other field and its own layout, and is not rewritten when it already says the same. "
        "Left alone and reported with the reason: a sidecar that is not XMP we can edit (not well-formed, "
        "a document type declaration, keywords in another form), one that is read-only, hard-linked or "
        "another user's, and one whose name would be too long for a file name. Exit status 1 when a "
        "sidecar was not written. The keywords are in Chinese, or in English with VELMORA_LANG=en; "
        "either language's keywords of ours are replaced.");
    // The callback's copy of `opts` keeps the options alive: the flags above are bound to its
    // fields by reference, and the parser writes through them later.
    cmd->callback([opts, &status] {
        db::init_db();
        const sidecar::SidecarPlan plan =
            sidecar::plan_beside_originals(selected_rows(opts->selection), opts->profile.options());
        // Refusals come from the plan, before any sidecar is written, and so are printed ahead of
        // the report. With --json they wait for the "refused" key.
        if (!opts->json)
            for (const auto& f : plan.refused)
                std::cerr << "skipped: " << text::terminal_safe(f.file) << ": "
                          << text::terminal_safe(f.reason) << "\n";
        // Both modes hand the same plan to the same call, so the two reports have one shape and
        // differ only in the mode.
        const sidecar::SidecarReport report =
            sidecar::write_planned(plan, opts->dry_run ? sidecar::Mode::DryRun : sidecar::Mode::Write);
        if (opts->dry_run)
            print_dry_run(report, plan, opts->json);
        else
            print_report(report, plan, opts->json);
        // One refusal or failure is enough for 1, in a dry run too: five sidecars written and one
        // refused still end with 1. An exception earlier in the callback leaves `status` as it
        // was.
        status = report.failures.empty() && plan.refused.empty() ? 0 : 1;
    });
}

}  // namespace velmora::cli
