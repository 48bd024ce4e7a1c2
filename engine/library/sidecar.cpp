#include "library/sidecar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

#include "analysis/extensions.h"
#include "platform/file_moves.h"
#include "platform/path_text.h"
#include "platform/temporary_file.h"

namespace velmora::sidecar {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TEMP_PREFIX = ".velmora-xmp-";
// A sidecar is a few kilobytes; one far larger is not read into memory.
constexpr off_t LARGEST_SIDECAR = 16 << 20;
// A new sidecar is readable by everyone, like the files editors write.
constexpr mode_t NEW_MODE = 0644;

std::string read_existing(const fs::path& path, struct stat& st) {
    const Descriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (in.get() < 0) fail_with_errno("cannot read the sidecar", path);
    if (::fstat(in.get(), &st) != 0) fail_with_errno("cannot read the sidecar", path);
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error(utf8_of(path) + " is not a regular file, so it was left as it is");
    if (st.st_size > LARGEST_SIDECAR)
        throw std::runtime_error(utf8_of(path) + " is too large for a sidecar, so it was left as it is");
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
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

}  // namespace

std::string_view naming_key(Naming naming) { return naming == Naming::Stem ? "stem" : "full"; }

std::optional<Naming> naming_from_key(std::string_view key) {
    if (key == "stem") return Naming::Stem;
    if (key == "full") return Naming::Full;
    return std::nullopt;
}

fs::path sidecar_path(const fs::path& file, Naming naming) {
    const std::string name = utf8_of(file.filename());
    const std::string base = naming == Naming::Stem ? scanner::file_stem(name) : name;
    return file.parent_path() / path_from_utf8(base + ".xmp");
}

fs::path sidecar_subject(const Photo& photo) {
    return path_from_utf8(photo.companions.empty() ? photo.path : photo.companions.front());
}

xmp::Fields fields_of(const Photo& photo) {
    xmp::Fields fields;
    const std::optional<Status> status = photo.review_status.status();
    fields.rating = status == Status::Waste ? -1 : std::clamp(photo.star_rating, 0, 5);
    if (status) fields.keywords.emplace_back(status_word(*status));
    for (std::size_t at = 0; at < photo.tags.size();) {
        const std::size_t comma = std::min(photo.tags.find(',', at), photo.tags.size());
        if (comma > at) fields.keywords.push_back(photo.tags.substr(at, comma - at));
        at = comma + 1;
    }
    for (const std::string& word : fields.keywords)
        fields.paths.push_back(std::string(xmp::KEYWORD_ROOT) + "|" + word);
    return fields;
}

Outcome write_sidecar(const fs::path& path, const xmp::Fields& fields) {
    struct stat st {};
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
    if (exists && text == old) return Outcome::Unchanged;
    TemporaryFile temp(path.parent_path(), TEMP_PREFIX);
    temp.write(text.data(), text.size(), path);
    if (::fchmod(temp.fd(), exists ? st.st_mode & 07777 : NEW_MODE) != 0)
        fail_with_errno("cannot set the permissions of", path);
    // On the disk before it takes the old one's place.
    if (::fsync(temp.fd()) != 0) fail_with_errno("cannot write", path);
    if (exists) {
        fs::rename(temp.path(), path);
    } else if (!rename_unless_taken(temp.path(), path)) {
        throw std::runtime_error(utf8_of(path) +
                                 " appeared while it was being written, so it was left as it is");
    }
    temp.placed();
    return exists ? Outcome::Updated : Outcome::Created;
}

void remove_dead_temporaries(const fs::path& folder) {
    velmora::remove_dead_temporaries(folder, TEMP_PREFIX);
}

}  // namespace velmora::sidecar
