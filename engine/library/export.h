// Copying catalogue rows' source files into an output folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/db.h"
#include "domain/file_failure.h"
#include "domain/photo.h"
#include "library/sidecar.h"

namespace velmora::exporting {

// "0007_IMG_0001.JPG": id zero-padded to 4 digits, "_", source file name;
// a name that would pass 255 bytes is shortened, keeping its extension.
std::string export_name(std::int64_t image_id, const std::filesystem::path& source);

// The fixed folders of the output root that exports write into, named in
// the language of the interface that exports.
inline constexpr Wording CHECKED_FOLDER{"手动勾选", "Ticked"};
inline constexpr Wording DEDUPED_FOLDER{"去重后全部", "All deduped"};
inline constexpr Wording DEDUPED_KEEPERS_FOLDER{"精选去重", "Picks deduped"};
inline constexpr Wording CATEGORIES_FOLDER{"按分类整理", "By category"};
inline constexpr Wording OTHER_VIEW_FOLDER{"当前分类", "Current view"};
// The folder of one view's export: its word, or OTHER_VIEW_FOLDER for a key
// outside the table of views.
std::filesystem::path view_folder(const std::filesystem::path& root, std::string_view view,
                                  Language language);

// Rows to copy into one folder.
struct ExportBatch {
    ExportBatch(std::vector<Photo> rows, std::filesystem::path target,
                std::optional<sidecar::Options> sidecars = std::nullopt)
        : rows(std::move(rows)), target(std::move(target)), sidecars(sidecars) {}
    std::vector<Photo> rows;
    std::filesystem::path target;
    // Set: XMP sidecars with the photo's decisions beside its copies, named
    // and worded as the options say.
    std::optional<sidecar::Options> sidecars;
};

// file: the source, as the catalogue holds it.
using ExportFailure = FileFailure;

struct ExportReport {
    int copied = 0;     // files: photos and RAW files together
    int photos = 0;     // of them, the photos' own files
    int raw_files = 0;  // and the RAW files that go with a photo
    int sidecars = 0;   // written or already up to date
    std::vector<ExportFailure> failures;
    bool stopped = false;  // the stop flag ended it before the last row
};

// Called after each row: (rows done, rows in all).
using ExportProgress = std::function<void(int done, int total)>;

// Refuses targets among the photos (sources::OutputAmongSources, before
// anything is made), creates every target (even for no rows; a target that
// cannot be created throws before anything is copied), then copies each
// existing source (content, permission bits, times) under its export name.
// A copy replaces an earlier copy of that name, never a photo or any other
// file. A source gone since the scan is skipped silently; a copy that fails
// or would replace another file is recorded and the next row goes on, and
// never damages an earlier copy of that name. A batch with sidecars gets them
// beside each photo copied, named after the copies as its profile names them
// after the originals, updated in place when an earlier export left one. The
// stop flag is read between rows.
ExportReport copy_batches(const std::vector<ExportBatch>& batches, const ExportProgress& progress = {},
                          const std::atomic<bool>* stop = nullptr);

// The export by category: one batch per verdict, best first, each into its
// view's folder under CATEGORIES_FOLDER, with sidecars when asked.
std::vector<ExportBatch> category_batches(const std::filesystem::path& root, Language language,
                                          std::optional<sidecar::Options> sidecars = std::nullopt);

// Which photos the de-duplicated export takes: the pick of every duplicate
// group and every photo in no group (去重后全部, into DEDUPED_FOLDER), or
// those of them that are not 废片 (into DEDUPED_KEEPERS_FOLDER).
enum class Deduped { All, Keepers };
ExportBatch deduped_batch(const std::filesystem::path& root, Deduped which, Language language,
                          std::optional<sidecar::Options> sidecars = std::nullopt);

// Rows of the given ids, highest quality first (any number of ids).
std::vector<Photo> rows_by_ids(const std::set<std::int64_t>& image_ids);

// Every row of one status, highest quality first.
std::vector<Photo> rows_with_status(SQLite::Database& conn, Status status);

}  // namespace velmora::exporting
