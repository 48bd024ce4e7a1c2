/*
 * Gathers catalogue rows into batches, each with a target folder, and copies their files there.
 * copy_batches works in passes: it checks every target, then creates the folders and clears
 * leftovers of earlier runs, then copies row by row. An error in the first two passes throws
 * before anything is copied, while a file that fails in the last one goes into the report and the
 * run continues. The names from export_name link a photo, its RAW files and its sidecars in the
 * target.
 */
#include "library/export.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "catalogue/photos.h"
#include "catalogue/source_folders.h"
#include "library/export_copy.h"
#include "library/picks.h"
#include "library/views.h"
#include "platform/path_text.h"

namespace velmora::exporting {

namespace fs = std::filesystem;

namespace {

// `text` cut to at most `size` bytes without splitting a character.
std::string cut_utf8(std::string text, std::size_t size) {
    if (text.size() <= size) return text;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    // A byte of the form 10xxxxxx continues a character, so the loop has stepped back to where one
    // starts. "aé" is 3 bytes; cut to 2, the limit falls inside "é", moves back to 1 and leaves
    // "a".
    text.resize(size);
    return text;
}

// Highest quality first; the id decides ties so every read gives one order.
constexpr const char* QUALITY_ORDER = " ORDER BY quality_score DESC, id ASC";

// Must sort as QUALITY_ORDER does, so that rows picked by id and rows picked by status come out in
// the same order.
bool before_in_quality_order(const Photo& a, const Photo& b) {
    if (a.quality_score != b.quality_score) return a.quality_score > b.quality_score;
    return a.id < b.id;
}

}  // namespace

std::string export_name(std::int64_t image_id, const fs::path& source) {
    // The longest 64-bit id takes 20 characters, so with "_" and the final null it fits. Four
    // digits is a minimum width: 7 gives "0007_", 12345 gives "12345_".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04lld_", static_cast<long long>(image_id));
    const std::string prefix = buffer;
    const std::string name = utf8_of(source.filename());
    // Both sizes are in bytes, so a name in Chinese reaches the limit with far fewer characters
    // than one in ASCII.
    if (prefix.size() + name.size() <= NAME_LIMIT) return prefix + name;
    // Too long with the prefix: the name is shortened, its extension kept.
    const std::string ext = utf8_of(source.extension());
    // An extension is kept only while it and the prefix stay under half the limit, which also
    // keeps the unsigned subtraction below from wrapping. With a limit of 255, "0007_" and ".JPG"
    // take 9 bytes and leave 246 for the stem.
    const std::string kept_ext = prefix.size() + ext.size() < NAME_LIMIT / 2 ? ext : std::string();
    const std::string stem = name.substr(0, name.size() - kept_ext.size());
    return prefix + cut_utf8(stem, NAME_LIMIT - prefix.size() - kept_ext.size()) + kept_ext;
}

ExportReport copy_batches(const std::vector<ExportBatch>& batches, const ExportProgress& progress,
                          const std::atomic<bool>* stop) {
    db::init_db();
    const sources::SourceFolders photos = sources::SourceFolders::load();
    // Every target is checked before any is made: copies never go among the photos.
    for (const ExportBatch& batch : batches) photos.check_output(batch.target);
    int total = 0;
    for (const ExportBatch& batch : batches) {
        fs::create_directories(batch.target);
        remove_dead_copies(batch.target);
        if (batch.sidecars) sidecar::remove_dead_temporaries(batch.target);
        // Counts rows, not files: a photo with a RAW file beside it is one step of progress.
        total += static_cast<int>(batch.rows.size());
    }
    MadeCopies copies;
    ExportReport report;
    // One file under the photo's export name, counted in `kind`; a file gone
    // since the scan is passed over. True when the copy is there.
    const auto copy_file = [&](const std::string& path, std::int64_t id, const fs::path& target, int& kind) {
        const fs::path source = path_from_utf8(path);
        try {
            // A missing source gives false without a failure entry; an error while asking throws
            // and is recorded below.
            if (!fs::exists(source)) return false;
            copy_photo(source, target / path_from_utf8(export_name(id, source)), photos, copies);
            // Counted only after copy_photo has returned, so a copy that threw is in failures and
            // in no count.
            ++report.copied;
            ++kind;
            return true;
        } catch (const std::exception& e) {
            report.failures.push_back({path, e.what()});
            return false;
        }
    };
    // Read once for the whole run, so every sidecar is written from the same set of keepers.
    const std::set<std::int64_t> keepers = picks::group_keepers();
    const auto write_sidecars = [&](const Photo& photo, const ExportBatch& batch) {
        // Needs batch.sidecars to be set; the loop below tests it before calling.
        const sidecar::Options& options = *batch.sidecars;
        const xmp::Fields fields = sidecar::fields_of(photo, keepers.contains(photo.id), options.language);
        for (const fs::path& file : sidecar::sidecar_subjects(photo, options.profile)) {
            // Builds the same name copy_file gave this file, which is what puts the sidecar beside
            // its copy.
            const fs::path copy = batch.target / path_from_utf8(export_name(photo.id, file));
            const fs::path path = sidecar::sidecar_path(copy, options.profile);
            // Caught for each sidecar, so one that fails neither undoes the copies nor holds up
            // the others.
            try {
                sidecar::write_sidecar(path, fields);
                ++report.sidecars;
            } catch (const std::exception& e) {
                report.failures.push_back({utf8_of(path), e.what()});
            }
        }
    };
    int done = 0;
    for (const ExportBatch& batch : batches) {
        for (const Photo& photo : batch.rows) {
            // Read before a row starts, so a photo, its RAW files and its sidecars are not split
            // by a stop. The report returned keeps the counts and failures so far.
            if (stop && stop->load()) {
                report.stopped = true;
                return report;
            }
            bool copied = copy_file(photo.path, photo.id, batch.target, report.photos);
            // A photo's RAW file goes beside it, under the same number.
            for (const std::string& raw : photo.companions)
                copied = copy_file(raw, photo.id, batch.target, report.raw_files) && copied;
            // copied is true only if the photo and all its companions arrived. In the loop above
            // copy_file stands left of &&, so RAW files are still tried after the photo itself
            // failed.
            if (batch.sidecars && copied) write_sidecars(photo, batch);
            // Failed and skipped rows count as done too, so a run that is not stopped ends at
            // total.
            if (progress) progress(++done, total);
        }
    }
    return report;
}

fs::path view_folder(const fs::path& root, std::string_view view, Language language) {
    const views::View* known = views::view_of(view);
    return root / path_from_utf8(known ? known->word_in(language) : OTHER_VIEW_FOLDER.in(language));
}

std::vector<ExportBatch> category_batches(const fs::path& root, Language language,
                                          std::optional<sidecar::Options> sidecars) {
    const fs::path sorted = root / path_from_utf8(CATEGORIES_FOLDER.in(language));
    std::vector<ExportBatch> batches;
    db::Scope scope;
    // Each verdict's folder is named as the view that lists it.
    for (Status status : STATUSES)
        batches.push_back({rows_with_status(scope.conn(), status),
                           view_folder(sorted, status_key(status), language), sidecars});
    return batches;
}

ExportBatch deduped_batch(const fs::path& root, Deduped which, Language language,
                          std::optional<sidecar::Options> sidecars) {
    std::vector<Photo> rows = picks::deduped_rows(true);
    if (which == Deduped::All)
        return {std::move(rows), root / path_from_utf8(DEDUPED_FOLDER.in(language)), sidecars};
    // Drops only the rejected rows: weak and empty photos stay in this export.
    std::erase_if(rows, [](const Photo& photo) { return photo.review_status == Status::Waste; });
    return {std::move(rows), root / path_from_utf8(DEDUPED_KEEPERS_FOLDER.in(language)), sidecars};
}

std::vector<Photo> rows_by_ids(const std::set<std::int64_t>& image_ids) {
    std::vector<Photo> rows;
    // An empty selection returns before the catalogue is opened.
    if (image_ids.empty()) return rows;
    {
        db::Scope scope;
        rows = catalogue::photos_by_id(scope.conn(), {image_ids.begin(), image_ids.end()});
    }
    // Ids no longer in the catalogue (replaced by a rescan) are left out.
    std::erase_if(rows, [](const Photo& photo) { return photo.id == 0; });
    // The ids came from a set, in ascending order, so the quality order has to be made here.
    std::sort(rows.begin(), rows.end(), before_in_quality_order);
    return rows;
}

std::vector<Photo> rows_with_status(SQLite::Database& conn, Status status) {
    // Compares the stored text with the key, so a row holding any other text falls into no
    // verdict's batch.
    return catalogue::select_photos(conn, std::string("WHERE review_status = ?") + QUALITY_ORDER,
                                    {std::string(status_key(status))});
}

}  // namespace velmora::exporting
