#include "scan/scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "analysis/errors.h"
#include "analysis/grouping.h"
#include "analysis/record.h"
#include "catalogue/cache.h"
#include "catalogue/catalogue_write.h"
#include "catalogue/companions.h"
#include "catalogue/db.h"
#include "catalogue/faces.h"
#include "catalogue/facts.h"
#include "catalogue/focus.h"
#include "catalogue/hand_decisions.h"
#include "catalogue/scan_lock.h"
#include "catalogue/source_folders.h"
#include "platform/file_times.h"
#include "platform/path_text.h"
#include "platform/paths.h"
#include "scan/completion_pool.h"
#include "scan/listing.h"
#include "scan/raw_pairs.h"

namespace velmora::scanner {

namespace fs = std::filesystem;

namespace {

std::size_t worker_count() {
    const unsigned reported = std::thread::hardware_concurrency();
    const std::size_t cpus = reported ? reported : 4;
    return std::min<std::size_t>(8, std::max<std::size_t>(2, cpus));
}

int distinct_ids(const analysis::GroupMap& map) {
    std::set<std::string> ids;
    for (const auto& entry : map) ids.insert(entry.second);
    return static_cast<int>(ids.size());
}

bool stop_requested(const std::atomic<bool>* stop) { return stop && stop->load(); }

// Records with their staged thumbnails, gathered as the analyses complete.
struct Gathered {
    std::vector<analysis::ImageRecord> records;
    std::vector<catalogue::StagedFile> thumbnails;
    std::vector<FileFailure> failed;
};

Gathered analyse(const std::vector<fs::path>& files, cache::AnalysisCache& cache,
                 catalogue::ThumbnailStaging& staging, const analysis::FaceFinder* faces,
                 const ScanProgress& progress, const std::atomic<bool>* stop) {
    const int total = static_cast<int>(files.size());
    Gathered out;
    // Grown once: doubling would briefly hold the records twice over.
    out.records.reserve(files.size());
    out.thumbnails.reserve(files.size());
    const auto work = [&files, &cache, faces, stop](std::size_t i) {
        // Between files: a stopped scan starts nothing new. Within one, the
        // analysis sees the flag too, so a huge file does not hold a stop up.
        if (stop_requested(stop)) throw ScanStopped();
        try {
            return cache.analyse(files[i], [stop, faces](const fs::path& file) {
                return analysis::process_image(file, stop, faces);
            });
        } catch (const analysis::AnalysisStopped&) {
            throw ScanStopped();
        }
    };
    const std::size_t workers = worker_count();
    // Room for every worker's next outcome while the last ones are gathered.
    CompletionPool<analysis::ImageRecord> pool(files.size(), workers, 2 * workers, work);
    if (progress) progress(0, total);
    int done = 0;
    const auto record_failure = [&](std::size_t index, const std::exception& e) {
        out.failed.push_back({utf8_of(files[index].filename()), e.what()});
    };
    // Leaving this function by an exception destroys the pool, which lets the
    // analyses in progress finish and starts no other.
    while (auto outcome = pool.next()) {
        if (auto* error = std::get_if<std::exception_ptr>(&outcome->value)) {
            try {
                std::rethrow_exception(*error);
            } catch (const analysis::ImageIOError& e) {
                record_failure(outcome->index, e);
            } catch (const analysis::UnidentifiedImageError& e) {
                record_failure(outcome->index, e);
            }
        } else {
            analysis::ImageRecord& record = std::get<analysis::ImageRecord>(outcome->value);
            out.thumbnails.push_back(staging.stage(record._thumb));
            // The thumbnail now lives on disk; only the small record stays.
            std::vector<unsigned char>().swap(record._thumb);
            out.records.push_back(std::move(record));
        }
        if (progress) progress(++done, total);
        if (stop_requested(stop)) throw ScanStopped();
    }
    return out;
}

// The RAW files of the analysed leads as companions. A RAW file whose lead
// could not be analysed is analysed as a photo of its own instead, so that
// a broken JPEG never hides its RAW file.
std::vector<catalogue::Companion> take_companions(const PairedListing& listing, Gathered& g,
                                                  cache::AnalysisCache& cache,
                                                  catalogue::ThumbnailStaging& staging,
                                                  const analysis::FaceFinder* faces,
                                                  const std::atomic<bool>* stop) {
    std::vector<catalogue::Companion> companions;
    if (listing.companions.empty()) return companions;
    std::set<std::string> analysed;
    for (const analysis::ImageRecord& r : g.records) analysed.insert(r.path);
    std::vector<fs::path> alone;
    for (const auto& [lead, raw] : listing.companions) {
        const std::string lead_path = utf8_of(listing.photos[lead]);
        struct stat st {};
        if (!analysed.contains(lead_path) || ::stat(raw.c_str(), &st) != 0) {
            alone.push_back(raw);
            continue;
        }
        companions.push_back(
            {lead_path, utf8_of(raw), static_cast<std::int64_t>(st.st_size), modified_ns(st)});
    }
    if (!alone.empty()) {
        Gathered more = analyse(alone, cache, staging, faces, {}, stop);
        std::move(more.records.begin(), more.records.end(), std::back_inserter(g.records));
        std::move(more.thumbnails.begin(), more.thumbnails.end(), std::back_inserter(g.thumbnails));
        std::move(more.failed.begin(), more.failed.end(), std::back_inserter(g.failed));
    }
    return companions;
}

// Sorts records (and their thumbnails alongside) by lower-cased name. Equal
// names (same-named files in sub-folders, names differing in case) go by
// path, not by which analysis finished first, so that two scans of one
// folder give the same groups, keepers and row order.
void sort_by_name(Gathered& g) {
    std::vector<std::size_t> order;
    {
        std::vector<std::string> names;
        std::vector<std::string> paths;
        names.reserve(g.records.size());
        paths.reserve(g.records.size());
        for (const auto& r : g.records) {
            names.push_back(r.name);
            paths.push_back(r.path);
        }
        order = lower_name_order(names, paths);
    }
    // Moved into place cycle by cycle: a sorted copy would hold every record
    // twice at the scan's fullest moment. A placed position gets order[j] == j.
    for (std::size_t start = 0; start < order.size(); ++start)
        for (std::size_t j = start; order[j] != j;) {
            const std::size_t from = std::exchange(order[j], j);
            if (from == start) break;
            std::swap(g.records[j], g.records[from]);
            std::swap(g.thumbnails[j], g.thumbnails[from]);
            j = from;
        }
}

}  // namespace

std::vector<fs::path> program_folders() {
    return {paths::locations().DATA_DIR, paths::locations().THUMBS_DIR};
}

ScanSummary scan_folder_with(const std::string& folder, const ScanOptions& options) {
    db::ensure_dirs();
    // Held to the end of the scan: a second scan is refused before it reads anything.
    const ScanLock lock(paths::locations().DATA_DIR);
    db::init_db();
    const fs::path root = paths::resolve_path(folder, paths::current_platform().home, fs::current_path());
    std::error_code ec;
    if (!fs::is_directory(root, ec)) throw std::runtime_error("folder not found: " + utf8_of(root));
    // The data folder holds the program's own files, never photos: a scan of
    // it would catalogue thumbnails and then delete them as replaced. Folders
    // are told apart by identity, not path text, so that neither a link nor a
    // bind mount of the data or thumbnail folder lets one through.
    const std::vector<fs::path> own = program_folders();
    if (lies_in_any(root, own))
        throw std::runtime_error("folder lies in the program's data folder: " + utf8_of(root));

    std::vector<fs::path> files = list_image_files(root, options.recursive, own);
    // Answers unchanged files from earlier scans. When the scan ends, however
    // it ends, the cache keeps what was analysed and forgets unlisted files.
    cache::AnalysisCache cache(root, options.recursive, files, options.faces);
    // Shared by the workers; its models are read when first needed.
    std::optional<analysis::FaceFinder> faces;
    if (options.faces) faces.emplace();
    const analysis::FaceFinder* finder = faces ? &*faces : nullptr;
    catalogue::ThumbnailStaging staging(lock);
    PairedListing listing =
        options.pair_raw ? pair_raw_files(std::move(files)) : PairedListing{std::move(files), {}};
    Gathered g = analyse(listing.photos, cache, staging, finder, options.progress, options.stop);
    const std::vector<catalogue::Companion> companions =
        take_companions(listing, g, cache, staging, finder, options.stop);
    // Only the analysis needed the listing; the records carry the paths on.
    listing = {};
    sort_by_name(g);
    const analysis::Grouping groups =
        analysis::group_and_review(g.records, options.similar_threshold, options.bursts);
    // Verdicts and stars the user set by hand outlive the rescan of their
    // file, unless this scan is to forget them.
    const auto kept = options.forget_hand_decisions ? std::vector<hand_decisions::Reapplied>{}
                                                    : hand_decisions::reapply(g.records);
    // Last chance to stop: from here on the catalogue is being replaced. The
    // flag goes up before the check, so a stop that misses the check is
    // always seen to have come too late.
    if (options.writing) options.writing->store(true);
    if (stop_requested(options.stop)) throw ScanStopped();
    int forgotten = 0;
    catalogue::replace_catalogue(g.records, g.thumbnails, groups, [&](SQLite::Database& conn) {
        if (options.forget_hand_decisions)
            forgotten = hand_decisions::forget_all(conn);
        else
            hand_decisions::reattach(conn, g.records, kept);
        sources::record_scan_source(conn, root, options.recursive);
        catalogue::write_companions(conn, companions);
        catalogue::write_facts(conn, g.records);
        catalogue::write_faces(conn, g.records);
        catalogue::write_focus(conn, g.records);
    });

    ScanSummary summary;
    summary.total = static_cast<int>(g.records.size());
    summary.exact_groups = distinct_ids(groups.exact);
    summary.name_groups = distinct_ids(groups.name);
    summary.similar_groups = distinct_ids(groups.similar);
    summary.failed = std::move(g.failed);
    summary.hand_kept = static_cast<int>(kept.size());
    summary.hand_forgotten = forgotten;
    std::set<std::string> leads;
    for (const auto& c : companions) leads.insert(c.lead_path);
    summary.raw_companions = static_cast<int>(leads.size());
    if (faces) summary.faces_skipped = faces->unavailable();
    return summary;
}

ScanSummary scan_folder(const std::string& folder, int similar_threshold, bool recursive,
                        const ScanProgress& progress, const std::atomic<bool>* stop,
                        std::atomic<bool>* writing) {
    return scan_folder_with(folder, {.similar_threshold = similar_threshold,
                                     .recursive = recursive,
                                     .progress = progress,
                                     .stop = stop,
                                     .writing = writing});
}

}  // namespace velmora::scanner
