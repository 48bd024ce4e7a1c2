/*
 * Turns a photo's decisions into XMP fields and puts them into a sidecar by replacing the file
 * whole. sidecar_subjects and sidecar_path choose the file and the name, and fields_of makes the
 * content. write_sidecar then reads the old text, edits it, checks that the file may be replaced,
 * and renames a finished temporary into place. The status that read_existing takes of the old file
 * serves the later checks and gives the new file its permissions and owner. A failure before the
 * rename throws and leaves the old sidecar untouched.
 */
#include "library/sidecar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/extensions.h"
#include "catalogue/mark_columns.h"
#include "domain/tags.h"
#include "platform/file_moves.h"
#include "platform/path_text.h"
#include "platform/temporary_file.h"

namespace velmora::sidecar {

namespace fs = std::filesystem;

namespace {

// Writing and clean-up share this prefix; temporaries made under another one would not be found
// again.
constexpr std::string_view TEMP_PREFIX = ".velmora-xmp-";
// A sidecar is a few kilobytes; one far larger is not read into memory,
// nor made by us.
constexpr off_t LARGEST_SIDECAR = 16 << 20;
// A new sidecar is readable by everyone, like the files editors write.
constexpr mode_t NEW_MODE = 0644;

// The default first.
constexpr std::array<ProfileInfo, 2> PROFILES = {{
    {Profile::Stem, "stem", "IMG_0001.xmp"},
    {Profile::PerFile, "per-file", "IMG_0001.JPG.xmp, IMG_0001.DNG.xmp"},
}};

// Fills `st` from the open descriptor, not the path, so status and text are of the same file.
// O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a named pipe from blocking the open
// before the type is checked.
std::string read_existing(const fs::path& path, struct stat& st) {
    const Descriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (in.get() < 0) fail_with_errno("cannot read the sidecar", path);
    if (::fstat(in.get(), &st) != 0) fail_with_errno("cannot read the sidecar", path);
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error(utf8_of(path) + " is not a regular file, so it was left as it is");
    if (st.st_size > LARGEST_SIDECAR)
        throw std::runtime_error(utf8_of(path) +
                                 " is larger than a sidecar may be (16 MB), so it was left as it is");
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    // A read may return less than asked for or be interrupted. If the file shrank meanwhile, read
    // gives 0 and the text is cut to what was got.
    while (got < text.size()) {
        const ssize_t n = ::read(in.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail_with_errno("cannot read the sidecar", path);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return text;
}

// The effective group is tested first because getgroups need not list it.
bool in_group(gid_t group) {
    if (group == ::getegid()) return true;
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    return count > 0 && std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

// A sidecar is replaced by a new file, not written through: `existing`
// (its status) must be one the user lets us write and whose owner and group
// the new file can be given, with no other name that would keep the old
// text. The folder must take the new file.
void check_writable(const fs::path& path, const struct stat* existing) {
    // A bare file name has an empty parent, which means the current folder.
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    // Creating and renaming an entry takes both write and search permission on the folder;
    // AT_EACCESS asks for the effective user, the one the writes run as.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        fail_with_errno("cannot write a file in", folder);
    if (!existing) return;
    if (existing->st_nlink > 1)
        throw std::runtime_error(utf8_of(path) +
                                 " has another name (a hard link), which a rewrite would part from it, so it "
                                 "was left as it is");
    // The mode bits are tested as well because root passes the access check even on a file without
    // write permission.
    if ((existing->st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        throw std::runtime_error(utf8_of(path) + " is read-only, so it was left as it is");
    // Root can give a file to anyone. Another user can give it only to a group they belong to, and
    // cannot pass it to another owner.
    if (::geteuid() != 0 && (existing->st_uid != ::geteuid() || !in_group(existing->st_gid)))
        throw std::runtime_error(
            utf8_of(path) +
            " belongs to another user or group, which a rewrite would not keep, so it was "
            "left as it is");
}

// The new file gets the owner and group of the one it replaces.
void keep_owner(int fd, const struct stat& existing, const fs::path& path) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) fail_with_errno("cannot write", path);
    // Ownership may already match, and then no change is asked for. It can differ even for the
    // same user, as when the folder hands its own group to new files.
    if ((now.st_uid != existing.st_uid || now.st_gid != existing.st_gid) &&
        ::fchown(fd, existing.st_uid, existing.st_gid) != 0)
        fail_with_errno("cannot keep the owner of", path);
}

}  // namespace

std::span<const ProfileInfo> profiles() { return PROFILES; }

std::string_view profile_key(Profile profile) {
    for (const ProfileInfo& info : PROFILES)
        if (info.profile == profile) return info.key;
    // Reached when a Profile has no row in PROFILES, so a new profile needs one there.
    throw std::logic_error("a sidecar profile without a key");
}

std::optional<Profile> profile_from_key(std::string_view key) {
    if (key == "full") return Profile::PerFile;
    for (const ProfileInfo& info : PROFILES)
        if (info.key == key) return info.profile;
    return std::nullopt;
}

// For IMG_0001.JPG with the companion IMG_0001.DNG, Stem gives the DNG alone and PerFile gives
// both. With several companions Stem takes the first.
std::vector<fs::path> sidecar_subjects(const Photo& photo, Profile profile) {
    if (profile == Profile::Stem)
        return {path_from_utf8(photo.companions.empty() ? photo.path : photo.companions.front())};
    std::vector<fs::path> files = {path_from_utf8(photo.path)};
    for (const std::string& raw : photo.companions) files.push_back(path_from_utf8(raw));
    return files;
}

// By stem, two files in one folder can get the same name; plan_beside_originals settles that.
fs::path sidecar_path(const fs::path& file, Profile profile) {
    const std::string name = utf8_of(file.filename());
    const std::string base = profile == Profile::Stem ? analysis::file_stem(name) : name;
    return file.parent_path() / path_from_utf8(base + ".xmp");
}

xmp::Fields fields_of(const Photo& photo, bool group_keeper, Language language) {
    xmp::Fields fields;
    const Marks marks = marks::shown_on(photo);
    const std::optional<Status> status = marks.status->status();
    // Waste gives -1 whatever the stars are; otherwise they are held to 0 to 5.
    fields.rating = status == Status::Waste ? -1 : std::clamp(*marks.stars, 0, 5);
    fields.label = xmp::label_word(*marks.label);
    const auto add = [&](std::string_view word) {
        // 空镜 is a verdict and a tag: one keyword.
        if (std::find(fields.keywords.begin(), fields.keywords.end(), word) == fields.keywords.end())
            fields.keywords.emplace_back(word);
    };
    if (status) add(status_keyword(*status, language));
    // Compares the tag as the catalogue stores it, so it has to run before tag_in translates it.
    const auto agrees = [&](std::string_view tag) {
        if (tag == "推荐") return status == Status::Selected;
        if (tag == "组内最佳") return group_keeper;
        if (tag == "重复") return photo.in_group() && !group_keeper && status == Status::Waste;
        return true;
    };
    // Splits at commas and skips empty pieces: "a,,b" gives "a" at 0, nothing at 2 and "b" at 3.
    // The last piece has no comma, so its end is the string's size and `at` then passes it, which
    // ends the loop.
    for (std::size_t at = 0; at < photo.tags.size();) {
        const std::size_t comma = std::min(photo.tags.find(',', at), photo.tags.size());
        const std::string_view tag = std::string_view(photo.tags).substr(at, comma - at);
        if (!tag.empty() && agrees(tag)) add(tag_in(tag, language));
        at = comma + 1;
    }
    // Built after the keywords are complete, so the paths match them one to one and hold no
    // duplicates either.
    for (const std::string& word : fields.keywords)
        fields.paths.push_back(std::string(xmp::KEYWORD_ROOT) + "|" + word);
    return fields;
}

Outcome write_sidecar(const fs::path& path, const xmp::Fields& fields, Mode mode) {
    // Counted in bytes, not characters. A photo whose own name fits can still go over once ".xmp"
    // adds 4.
    const std::size_t name_size = path.filename().native().size();
    if (name_size > NAME_LIMIT)
        throw std::runtime_error(utf8_of(path) + ": the sidecar's name would be " +
                                 std::to_string(name_size) + " bytes, more than the " +
                                 std::to_string(NAME_LIMIT) +
                                 " bytes a file name can have, so it was not written");
    struct stat st {};
    // lstat sees a symbolic link as itself, so the link is refused below instead of its target
    // being replaced.
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) fail_with_errno("cannot read the sidecar", path);
    if (exists && !S_ISREG(st.st_mode))
        throw std::runtime_error(utf8_of(path) + " is not a regular file, so it was left as it is");
    const std::string old = exists ? read_existing(path, st) : std::string();
    std::string text;
    try {
        text = xmp::with_fields(old, fields);
    } catch (const xmp::BadPacket& e) {
        throw std::runtime_error(utf8_of(path) + ": " + e.what() + ", so it was left as it is");
    }
    // Comes before check_writable, so a read-only sidecar that already says the same is reported
    // as unchanged, not as a failure.
    if (exists && text == old) return Outcome::Unchanged;
    // What we would write must be what the next run reads.
    if (text.size() > static_cast<std::size_t>(LARGEST_SIDECAR))
        throw std::runtime_error(utf8_of(path) +
                                 " would grow larger than a sidecar may be (16 MB), so it was left as it is");
    check_writable(path, exists ? &st : nullptr);
    if (mode == Mode::DryRun) return exists ? Outcome::Updated : Outcome::Created;
    // In the sidecar's own folder, because a rename cannot cross file systems.
    TemporaryFile temp(path.parent_path(), TEMP_PREFIX);
    temp.write(text.data(), text.size(), path);
    // Set on the descriptor, where the umask does not apply, and before the file appears under its
    // final name.
    if (::fchmod(temp.fd(), exists ? st.st_mode & 07777 : NEW_MODE) != 0)
        fail_with_errno("cannot set the permissions of", path);
    if (exists) keep_owner(temp.fd(), st, path);
    // On the disk before it takes the old one's place.
    if (::fsync(temp.fd()) != 0) fail_with_errno("cannot write", path);
    // An existing sidecar is meant to be replaced. For a new one the name was free at the start,
    // so a file that took it since must not be overwritten.
    if (exists) {
        fs::rename(temp.path(), path);
    } else if (!rename_unless_taken(temp.path(), path)) {
        throw std::runtime_error(utf8_of(path) +
                                 " appeared while it was being written, so it was left as it is");
    }
    // Reached after a successful rename, so a temporary that failed on the way is not marked as
    // placed.
    temp.placed();
    return exists ? Outcome::Updated : Outcome::Created;
}

void remove_dead_temporaries(const fs::path& folder) {
    // The qualified name is needed: inside this namespace the plain name finds the one-argument
    // function above.
    velmora::remove_dead_temporaries(folder, TEMP_PREFIX);
}

}  // namespace velmora::sidecar
