// `velmora-cli export --to OUTPUT`: copies of catalogued photos in the output
// folder's fixed subfolders, exactly as the window's export buttons make
// them, with XMP sidecars beside them when asked.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/db.h"
#include "catalogue/source_folders.h"
#include "commands.h"
#include "library/export.h"
#include "platform/path_text.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "profile_option.h"
#include "row_output.h"
#include "selection.h"
#include "words_language.h"

namespace velmora::cli {

namespace {

// The four ways to choose photos (view or search, ids, deduped, by verdict) share this struct. The
// excludes() and needs() calls in register_export keep contradictory mixes out, so batches_of need
// not check for them.
struct ExportOptions {
    std::string output;  // as the first argument (the older form) or --to
    Selection selection;
    bool deduped = false;
    bool keepers = false;
    bool by_verdict = false;
    bool xmp = false;
    ProfileOption profile;
    bool json = false;
};

// Turns the options into the batches to copy. The widest choice is tested first, and a plain view
// is what remains when no other was asked for.
std::vector<exporting::ExportBatch> batches_of(const ExportOptions& opts, const std::filesystem::path& root) {
    const Language language = words_language();
    // No value means no sidecars. The profile is consulted only with --xmp.
    const std::optional<sidecar::Options> sidecars =
        opts.xmp ? std::optional(opts.profile.options()) : std::nullopt;
    if (opts.by_verdict) return exporting::category_batches(root, language, sidecars);
    if (opts.deduped)
        return {exporting::deduped_batch(
            root, opts.keepers ? exporting::Deduped::Keepers : exporting::Deduped::All, language, sidecars)};
    // Ticked ids and a view both get their photos from selected_rows; only the target folder
    // differs.
    if (!opts.selection.ids.empty())
        return {{selected_rows(opts.selection), root / path_from_utf8(exporting::CHECKED_FOLDER.in(language)),
                 sidecars}};
    return {{selected_rows(opts.selection), exporting::view_folder(root, opts.selection.view, language),
             sidecars}};
}

}  // namespace

void register_export(CLI::App& app, int& status) {
    auto opts = std::make_shared<ExportOptions>();
    auto* cmd = app.add_subcommand("export", "Copy photos into a subfolder of an output folder");
    // The positional and --to write to the same field and exclude each other, so the folder can
    // come from one of them only. Neither is marked required, which is why the callback tests for
    // an empty value.
    auto* positional = cmd->add_option("output", opts->output, "Output folder (the older form of --to)");
    cmd->add_option("--to", opts->output, "Output folder (never inside the scanned folder)")
        ->excludes(positional);
    add_selection(cmd, opts->selection, "into the view's folder (--ids: into 手动勾选, Ticked in English)");
    // add_selection has to run before this point, because the excludes() calls below use the
    // option pointers kept in the selection.
    const Selection& s = opts->selection;
    auto* deduped =
        cmd->add_flag("--deduped", opts->deduped, "The best of every group and every single photo")
            ->excludes(s.view_option, s.search_option, s.ids_option);
    // Only narrows --deduped, and batches_of looks at it only in that branch, so needs() rejects
    // it when given alone.
    cmd->add_flag("--keepers", opts->keepers,
                  "With --deduped: leave out 废片 photos, into 精选去重 (Picks deduped)")
        ->needs(deduped);
    // Takes every photo, so any option that picks some of them would contradict it.
    cmd->add_flag("--by-verdict,--by-status", opts->by_verdict, "Every photo, into one folder per verdict")
        ->excludes(s.view_option, s.search_option, s.ids_option, deduped);
    auto* xmp =
        cmd->add_flag("--xmp", opts->xmp, "An XMP sidecar with stars, verdict and tags beside each copy");
    add_profile_option(cmd, opts->profile, xmp);
    cmd->add_flag("--json", opts->json, "Print the outcome as a JSON object");
    cmd->footer(
        "The folders and the sidecars' keywords are in Chinese, or in English with VELMORA_LANG=en: "
        "手动勾选 / Ticked, 去重后全部 / All deduped, 精选去重 / Picks deduped, 按分类整理 / By category, "
        "and each view's own word.");
    cmd->callback([opts, &status] {
        // Callbacks run inside CLI11's parse, so this error leaves the same way as CLI11's own
        // complaint about a missing option.
        if (opts->output.empty()) throw CLI::RequiredError("--to");
        db::init_db();
        // Resolved once, so that the check, the copying and the printed message all speak of the
        // same folder.
        const auto root = paths::resolve_path(opts->output, paths::current_platform().home,
                                              std::filesystem::current_path());
        // Refused with its reason before anything is made.
        sources::SourceFolders::load().check_output(root);
        // batches_of is an argument, so the full list of batches exists before copy_batches
        // starts.
        const exporting::ExportReport report = exporting::copy_batches(batches_of(*opts, root));
        if (opts->json) {
            nlohmann::ordered_json out = {
                {"copied", report.copied}, {"photos", report.photos}, {"raw_files", report.raw_files}};
            // Present only with --xmp, so a reader can tell "not asked for" from "none written",
            // which is 0.
            if (opts->xmp) out["sidecars"] = report.sidecars;
            out["failures"] = failures_json(report.failures);
            std::cout << dump_json(out) << "\n";
        } else {
            std::cout << "copied " << report.photos << " photos and " << report.raw_files
                      << " RAW files into " << text::terminal_safe(utf8_of(root));
            if (opts->xmp) std::cout << " with " << report.sidecars << " XMP sidecars";
            std::cout << " (the originals are untouched)\n";
            // Failures go to stderr in the text form; with --json they are inside the object
            // instead.
            for (const auto& f : report.failures)
                std::cerr << "not written: " << text::terminal_safe(f.file) << ": "
                          << text::terminal_safe(f.reason) << "\n";
        }
        // A single failure gives 1 even if the other copies were made. Copying nothing without a
        // failure gives 0.
        status = report.failures.empty() ? 0 : 1;
    });
}

}  // namespace velmora::cli
