#include "scan.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "cache.h"
#include "catalogue_write.h"
#include "completion_pool.h"
#include "db.h"
#include "errors.h"
#include "grouping.h"
#include "listing.h"
#include "paths.h"
#include "record.h"

namespace velmora::scanner {

namespace fs = std::filesystem;

namespace {

std::size_t worker_count() {
    const unsigned reported = std::thread::hardware_concurrency();
    const std::size_t cpus = reported ? reported : 4;
    return std::min<std::size_t>(8, std::max<std::size_t>(2, cpus));
}

int distinct_ids(const GroupMap& map) {
    std::set<std::string> ids;
    for (const auto& entry : map) ids.insert(entry.second);
    return static_cast<int>(ids.size());
}

bool stop_requested(const std::atomic<bool>* stop) { return stop && stop->load(); }

// Records with their staged thumbnails, gathered as the analyses complete.
struct Gathered {
    std::vector<ImageRecord> records;
    std::vector<fs::path> thumbnails;
    std::vector<std::string> failed;
};

Gathered analyse(const std::vector<fs::path>& files, cache::AnalysisCache& cache, ThumbnailStaging& staging,
                 const ScanProgress& progress, const std::atomic<bool>* stop) {
    const int total = static_cast<int>(files.size());
    Gathered out;
    CompletionPool<ImageRecord> pool(files.size(), worker_count(), [&files, &cache, stop](std::size_t i) {
        // Between files: a stopped scan starts nothing new.
        if (stop_requested(stop)) throw ScanStopped();
        return cache.analyse(files[i], process_image);
    });
    if (progress) progress(0, total);
    int done = 0;
    const auto record_failure = [&](std::size_t index, const std::exception& e) {
        out.failed.push_back(files[index].filename().string() + ": " + e.what());
    };
    // Leaving this function by an exception destroys the pool, which lets the
    // analyses in progress finish and starts no other.
    while (auto outcome = pool.next()) {
        if (auto* error = std::get_if<std::exception_ptr>(&outcome->value)) {
            try {
                std::rethrow_exception(*error);
            } catch (const ImageIOError& e) {
                record_failure(outcome->index, e);
            } catch (const UnidentifiedImageError& e) {
                record_failure(outcome->index, e);
            }
        } else {
            ImageRecord& record = std::get<ImageRecord>(outcome->value);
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

// Sorts records (and their thumbnails alongside) by lower-cased name, stable.
void sort_by_name(Gathered& g) {
    std::vector<std::string> names;
    names.reserve(g.records.size());
    for (const auto& r : g.records) names.push_back(r.name);
    std::vector<ImageRecord> records;
    std::vector<fs::path> thumbnails;
    records.reserve(names.size());
    thumbnails.reserve(names.size());
    for (std::size_t i : lower_name_order(names)) {
        records.push_back(std::move(g.records[i]));
        thumbnails.push_back(std::move(g.thumbnails[i]));
    }
    g.records = std::move(records);
    g.thumbnails = std::move(thumbnails);
}

}  // namespace

ScanSummary scan_folder(const std::string& folder, int similar_threshold, bool recursive,
                        const ScanProgress& progress, const std::atomic<bool>* stop,
                        std::atomic<bool>* writing) {
    db::init_db();
    const fs::path root = paths::resolve_path(folder, paths::current_platform().home, fs::current_path());
    std::error_code ec;
    if (!fs::is_directory(root, ec)) throw std::runtime_error("folder not found: " + root.string());

    const std::vector<fs::path> files = list_image_files(root, recursive);
    // Answers unchanged files from earlier scans. When the scan ends, however
    // it ends, the cache keeps what was analysed and forgets unlisted files.
    cache::AnalysisCache cache(root, recursive, files);
    ThumbnailStaging staging;
    Gathered g = analyse(files, cache, staging, progress, stop);
    sort_by_name(g);
    const Grouping groups = group_and_review(g.records, similar_threshold);
    // Last chance to stop: from here on the catalogue is being replaced. The
    // flag goes up before the check, so a stop that misses the check is
    // always seen to have come too late.
    if (writing) writing->store(true);
    if (stop_requested(stop)) throw ScanStopped();
    replace_catalogue(g.records, g.thumbnails, groups);

    ScanSummary summary;
    summary.total = static_cast<int>(g.records.size());
    summary.exact_groups = distinct_ids(groups.exact);
    summary.name_groups = distinct_ids(groups.name);
    summary.similar_groups = distinct_ids(groups.similar);
    summary.failed = std::move(g.failed);
    return summary;
}

}  // namespace velmora::scanner
