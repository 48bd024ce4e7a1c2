#include "export.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "path_text.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif
#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace velmora::exporting {

namespace fs = std::filesystem;

namespace {

#ifdef __linux__
// Extended attributes the target's file system refuses are left behind,
// as a copy that lacks them is still the photo.
void copy_xattrs(const fs::path& source, const fs::path& target) {
    ssize_t size = listxattr(source.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = listxattr(source.c_str(), names.data(), names.size());
    if (size <= 0) return;
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        const ssize_t length = getxattr(source.c_str(), name, nullptr, 0);
        if (length < 0) continue;
        std::string value(static_cast<std::size_t>(length), '\0');
        if (getxattr(source.c_str(), name, value.data(), value.size()) != length) continue;
        setxattr(target.c_str(), name, value.data(), value.size(), 0);
    }
}
#else
// The system's own file copy takes over what it can.
void copy_xattrs(const fs::path&, const fs::path&) {}
#endif

#ifdef _WIN32
// CopyFileW keeps the times.
struct FileTimes {};
FileTimes read_times(const fs::path&) { return {}; }
void set_times(const fs::path&, const FileTimes&) {}
#else
struct FileTimes {
    timespec access;
    timespec modification;
};

FileTimes read_times(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        throw std::system_error(errno, std::generic_category(), "stat " + file.string());
#ifdef __APPLE__
    return {st.st_atimespec, st.st_mtimespec};
#else
    return {st.st_atim, st.st_mtim};
#endif
}

void set_times(const fs::path& file, const FileTimes& times) {
    const timespec values[2] = {times.access, times.modification};
    if (::utimensat(AT_FDCWD, file.c_str(), values, 0) != 0)
        throw std::system_error(errno, std::generic_category(), "utimensat " + file.string());
}
#endif

// Copies content, permission bits, times and extended attributes. The copy
// is made beside `target` and renamed over it, so an existing file is
// replaced even when it is read-only, and a failed copy leaves it whole.
void copy_with_metadata(const fs::path& source, const fs::path& target) {
    // Read first: reading the content may move the access time.
    const FileTimes times = read_times(source);
    fs::path part = target;
    part += ".part";
    fs::remove(part);  // left by an interrupted copy
    try {
        fs::copy_file(source, part);
        // Writable until the end, whatever the source's bits.
        fs::permissions(part, fs::perms::owner_write, fs::perm_options::add);
        copy_xattrs(source, part);
        set_times(part, times);
        fs::permissions(part, fs::status(source).permissions(), fs::perm_options::replace);
        fs::rename(part, target);
    } catch (...) {
        std::error_code ignored;
        fs::remove(part, ignored);
        throw;
    }
}

// Highest quality first; the id decides ties so every read gives one order.
constexpr const char* QUALITY_ORDER = " ORDER BY quality_score DESC, id ASC";

bool before_in_quality_order(const db::CatalogueRow& a, const db::CatalogueRow& b) {
    const double qa = a.real("quality_score");
    const double qb = b.real("quality_score");
    if (qa != qb) return qa > qb;
    return a.integer("id") < b.integer("id");
}

}  // namespace

std::string export_name(std::int64_t image_id, const fs::path& source) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%04lld_", static_cast<long long>(image_id));
    return prefix + utf8_of(source.filename());
}

ExportReport copy_batches(const std::vector<ExportBatch>& batches, const ExportProgress& progress,
                          const std::atomic<bool>* stop) {
    int total = 0;
    for (const ExportBatch& batch : batches) {
        fs::create_directories(batch.target);
        total += static_cast<int>(batch.rows.size());
    }
    ExportReport report;
    int done = 0;
    for (const ExportBatch& batch : batches) {
        for (const db::CatalogueRow& row : batch.rows) {
            if (stop && stop->load()) {
                report.stopped = true;
                return report;
            }
            const std::string text = row.text("path");
            const fs::path source = path_from_utf8(text);
            try {
                if (fs::exists(source)) {
                    copy_with_metadata(source,
                                       batch.target / path_from_utf8(export_name(row.integer("id"), source)));
                    ++report.copied;
                }
            } catch (const std::exception& e) {
                report.failures.push_back({text, e.what()});
            }
            if (progress) progress(++done, total);
        }
    }
    return report;
}

ExportReport copy_rows(const std::vector<db::CatalogueRow>& rows, const fs::path& target) {
    return copy_batches({{rows, target}});
}

std::vector<db::CatalogueRow> rows_by_ids(const std::set<std::int64_t>& image_ids) {
    std::vector<db::CatalogueRow> rows;
    if (image_ids.empty()) return rows;
    {
        db::Scope scope;
        rows = db::fetch_rows_by_id(scope.conn(), {image_ids.begin(), image_ids.end()});
    }
    // Ids no longer in the catalogue (replaced by a rescan) are left out.
    std::erase_if(rows, [](const db::CatalogueRow& row) { return row.size() == 0; });
    std::sort(rows.begin(), rows.end(), before_in_quality_order);
    return rows;
}

std::vector<db::CatalogueRow> rows_with_status(const std::string& status) {
    db::Scope scope;
    return rows_with_status(scope.conn(), status);
}

std::vector<db::CatalogueRow> rows_with_status(SQLite::Database& conn, const std::string& status) {
    return db::fetch_rows(conn, std::string("SELECT * FROM images WHERE review_status = ?") + QUALITY_ORDER,
                          {status});
}

}  // namespace velmora::exporting
