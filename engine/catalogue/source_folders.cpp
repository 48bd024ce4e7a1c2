/*
 * Gathers the folders the photos come from and refuses output folders that would mix with them.
 * load() reads the scanned folder and the photo paths from the catalogue, then walks up from each
 * folder, filing identities in inside_ and above_. check_output() walks up from the output and
 * looks for a hit in those maps, while is_source_file() compares single files by name, then by
 * identity. The maps are a snapshot, so a later scan shows only after another load().
 */
#include "catalogue/source_folders.h"

#include <SQLiteCpp/Statement.h>
#include <sys/stat.h>

#include <set>
#include <system_error>

#include "catalogue/db.h"
#include "platform/path_text.h"

namespace velmora::sources {

namespace fs = std::filesystem;

namespace {

// The nearest folder of `path` that exists, itself included.
fs::path nearest_existing(const fs::path& path) {
    // With an error code, exists() reports a folder it cannot examine as false instead of
    // throwing, and the search moves on to its parent.
    std::error_code ec;
    fs::path at = path;
    while (!fs::exists(at, ec) && at.has_relative_path()) at = at.parent_path();
    return at;
}

// `folder` and each folder above it, links resolved, up to the root.
template <typename Visit>
void walk_up(const fs::path& folder, Visit visit) {
    std::error_code ec;
    fs::path at = fs::canonical(folder, ec);
    // A folder that is gone gets no visit at all.
    if (ec) return;
    for (;;) {
        if (!visit(at)) return;
        if (!at.has_relative_path()) return;
        at = at.parent_path();
    }
}

// Compares path text only: /p/a against /p gives "a" and is within, /p itself gives "." and is
// too, /q gives "../q" and is not.
bool lies_within(const fs::path& folder, const fs::path& root) {
    const fs::path inside = folder.lexically_relative(root);
    return !inside.empty() && *inside.begin() != "..";
}

}  // namespace

std::optional<Identity> identity_of(const fs::path& path, bool follow) {
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return std::nullopt;
    return Identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void record_scan_source(SQLite::Database& conn, const fs::path& folder, bool recursive) {
    // Clearing first keeps the table at one row, the one SCANNED_FOLDER reads.
    conn.exec("DELETE FROM scan_source");
    SQLite::Statement insert(conn, "INSERT INTO scan_source (folder, recursive) VALUES (?, ?)");
    insert.bind(1, utf8_of(folder));
    insert.bind(2, recursive ? 1 : 0);
    insert.exec();
}

std::string scanned_folder(SQLite::Database& conn) {
    SQLite::Statement source(conn, "SELECT " + std::string(SCANNED_FOLDER));
    // The subquery yields a row even when the table is empty, holding NULL, so a successful step
    // alone does not prove a folder was recorded.
    return source.executeStep() && !source.getColumn(0).isNull() ? source.getColumn(0).getString() : "";
}

SourceFolders SourceFolders::load() {
    SourceFolders found;
    std::optional<fs::path> root;
    std::set<fs::path> photo_folders;
    {
        // The scope ends before the folder walks below, which need only the copied paths.
        db::Scope scope;
        auto& conn = scope.conn();
        // A catalogue written before the scan's folder was remembered has
        // only its photos' folders to go by.
        if (conn.tableExists("scan_source"))
            if (const std::string folder = scanned_folder(conn); !folder.empty())
                root = path_from_utf8(folder);
        if (conn.tableExists("images")) {
            SQLite::Statement photos(conn, "SELECT path FROM images");
            while (photos.executeStep()) {
                std::string text = photos.getColumn(0).getString();
                const fs::path path = path_from_utf8(text);
                photo_folders.insert(path.parent_path());
                found.by_name_.emplace(utf8_of(path.filename()), std::move(text));
            }
        }
    }
    if (root) photo_folders.insert(*root);
    const std::optional<Identity> root_id = root ? identity_of(*root) : std::nullopt;

    std::set<fs::path> walked;
    for (const fs::path& folder : photo_folders) {
        bool within_root = true;  // until the walk has passed the scan's folder
        // A photo's own folder counts as inside even when it lies outside the scanned folder.
        // try_emplace keeps the first path met for an identity.
        if (const auto id = identity_of(folder)) found.inside_.try_emplace(*id, folder);
        walk_up(folder, [&](const fs::path& at) {
            const auto id = identity_of(at);
            if (!id) return true;
            // Between a photo's folder and the scan's folder, every folder
            // belongs to the photos too (one bound elsewhere included).
            if (root_id && within_root && lies_within(folder, *root)) found.inside_.try_emplace(*id, folder);
            // Cleared only after the scanned folder itself was entered. With /p scanned and a
            // photo in /p/a/b, inside_ holds b, a and p; above_ holds these and the root.
            if (id == root_id) within_root = false;
            found.above_.try_emplace(*id, folder);
            // Folders above one already walked were seen then.
            return walked.insert(at).second;
        });
    }
    return found;
}

void SourceFolders::check_output(const fs::path& output) const {
    // An output not yet made is judged by where it would be created: /p/a/new is refused through
    // /p/a.
    walk_up(nearest_existing(output), [&](const fs::path& at) {
        const auto id = identity_of(at);
        if (!id) return true;
        if (const auto hit = inside_.find(*id); hit != inside_.end())
            throw OutputAmongSources("the output folder " + utf8_of(output) +
                                     " lies inside the photo folder " + utf8_of(hit->second));
        return true;
    });
    // Only an existing output can contain a photo folder, so its own identity is enough here.
    if (const auto id = identity_of(output))
        if (const auto hit = above_.find(*id); hit != above_.end())
            throw OutputAmongSources("the output folder " + utf8_of(output) + " contains the photo folder " +
                                     utf8_of(hit->second));
}

bool SourceFolders::is_source_file(const fs::path& file) const {
    const auto [first, last] = by_name_.equal_range(utf8_of(file.filename()));
    // No photo has this name, so the system need not be asked about any file.
    if (first == last) return false;
    // A link is taken as itself here, not as the file it points to.
    const auto entry = identity_of(file, false);
    if (!entry) return false;
    for (auto it = first; it != last; ++it) {
        const fs::path source = path_from_utf8(it->second);
        // The photo's own entry, or the file a linked photo stands for.
        if (identity_of(source, false) == entry || identity_of(source) == entry) return true;
    }
    return false;
}

}  // namespace velmora::sources
