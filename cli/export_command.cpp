// `velmora-cli export OUTPUT`: copies of catalogued photos in the output
// folder's fixed subfolders, exactly as the window's export buttons make them.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/db.h"
#include "catalogue/source_folders.h"
#include "commands.h"
#include "library/export.h"
#include "library/picks.h"
#include "library/views.h"
#include "platform/path_text.h"
#include "platform/paths.h"
#include "row_output.h"

namespace velmora::cli {

namespace {

struct ExportOptions {
    std::string output;
    std::string view = "all";
    std::string search;
    bool deduped = false;
    bool by_status = false;
    bool json = false;
};

std::vector<exporting::ExportBatch> batches_of(const ExportOptions& opts, const std::filesystem::path& root) {
    if (opts.by_status) return exporting::category_batches(root);
    if (opts.deduped) return {{picks::deduped_rows(true), root / path_from_utf8(exporting::DEDUPED_FOLDER)}};
    return {{views::query_rows(opts.view, opts.search), exporting::view_folder(root, opts.view)}};
}

}  // namespace

void register_export(CLI::App& app, int& status) {
    auto opts = std::make_shared<ExportOptions>();
    auto* cmd = app.add_subcommand("export", "Copy photos of a view into a subfolder of an output folder");
    cmd->add_option("output", opts->output, "Output folder (never inside the scanned folder)")->required();
    auto* view = cmd->add_option("--view", opts->view, "View key: the view's rows, into the view's folder")
                     ->check(CLI::IsMember(view_keys()))
                     ->capture_default_str();
    auto* search = cmd->add_option("--search", opts->search, "File-name search text, as with --view");
    auto* deduped =
        cmd->add_flag("--deduped", opts->deduped, "The best of every group and every single photo");
    cmd->add_flag("--by-status", opts->by_status, "Every photo, into one folder per verdict")
        ->excludes(view, search, deduped);
    deduped->excludes(view, search);
    cmd->add_flag("--json", opts->json, "Print the outcome as a JSON object");
    cmd->callback([opts, &status] {
        db::init_db();
        const auto root = paths::resolve_path(opts->output, paths::current_platform().home,
                                              std::filesystem::current_path());
        // Refused with its reason before anything is made.
        sources::SourceFolders::load().check_output(root);
        const exporting::ExportReport report = exporting::copy_batches(batches_of(*opts, root));
        if (opts->json) {
            nlohmann::ordered_json failures = nlohmann::ordered_json::array();
            for (const auto& f : report.failures)
                failures.push_back({{"file", f.file}, {"reason", f.reason}});
            std::cout << dump_json({{"copied", report.copied}, {"failures", failures}}) << "\n";
        } else {
            std::cout << "copied " << report.copied << " photos into " << escape_text(utf8_of(root))
                      << " (the originals are untouched)\n";
            for (const auto& f : report.failures)
                std::cerr << "not copied: " << escape_text(f.file) << ": " << escape_text(f.reason) << "\n";
        }
        status = report.failures.empty() ? 0 : 1;
    });
}

}  // namespace velmora::cli
