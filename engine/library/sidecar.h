// XMP sidecar files: where a photo's sidecar goes and writing one without
// ever losing what an editor keeps in it.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "domain/language.h"
#include "domain/photo.h"
#include "library/xmp_packet.h"

namespace velmora::sidecar {

// Which files get a sidecar and under what name, after the editors that
// read them.
enum class Profile {
    // One per photo, IMG_0001.xmp, named after its RAW file's stem when it has
    // one, the pair's JPEG sharing it: the convention most editors read.
    Stem,
    // One per file, IMG_0001.JPG.xmp and IMG_0001.DNG.xmp, the JPEG of a
    // RAW+JPEG pair too: for editors that keep a sidecar per file and read
    // no other (they read a rating of -1 as their reject flag).
    PerFile,
};

struct ProfileInfo {
    Profile profile;
    std::string_view key;      // stable, for settings and the command line
    std::string_view example;  // the sidecar names it gives a RAW+JPEG pair
};

// How an export or a write beside the originals makes its sidecars: named
// by the profile, with keywords in the language of the interface that asks.
struct Options {
    Profile profile = Profile::Stem;
    Language language = Language::chinese;
};

// Every profile, the default first.
std::span<const ProfileInfo> profiles();

// "stem", "per-file".
std::string_view profile_key(Profile profile);
// A profile's key, or "full", the earlier name of the per-file sidecars.
std::optional<Profile> profile_from_key(std::string_view key);

// The files of `photo` that get a sidecar: its RAW file (editors look for a
// RAW file's sidecar), else the photo itself; per file, the photo and each of
// its RAW files.
std::vector<std::filesystem::path> sidecar_subjects(const Photo& photo, Profile profile);

// The sidecar of `file`: IMG_0001.xmp by its stem, IMG_0001.JPG.xmp per file.
std::filesystem::path sidecar_path(const std::filesystem::path& file, Profile profile);

// A photo's decisions as sidecar fields: its stars (-1 for waste), its
// colour label, its verdict and the tags that agree with it as keywords in
// `language`, each once, and as "Velmora|…" paths. `group_keeper`: the photo
// is the one its duplicate group keeps (picks.h). Only a 精选 photo is 推荐,
// only the keeper is 组内最佳, and only a member thrown out for the keeper is
// 重复: what the scan wrote and the user changed since would otherwise
// contradict.
xmp::Fields fields_of(const Photo& photo, bool group_keeper, Language language);

enum class Outcome { Created, Updated, Unchanged };

// A dry run goes through every check and edit of a write and stops short of
// writing, so it tells exactly what the write would do.
enum class Mode { Write, DryRun };

// Sets `fields` in the sidecar at `path`: a new file, or the existing one
// with only our fields changed. Written whole under a temporary name and
// renamed into place, so a crash leaves the old file or the new one; a
// rewrite keeps the file's permissions, owner and group. Left as it is, with
// the reason thrown: a sidecar whose name is too long for a file name, an
// existing one that is not a regular file or not XMP we can edit, and one to
// be changed that is read-only, has another name (a hard link) or belongs to
// an owner or group the rewrite could not keep. One that already says the
// same is not written at all.
Outcome write_sidecar(const std::filesystem::path& path, const xmp::Fields& fields, Mode mode = Mode::Write);

// Removes the temporaries in `folder` that sidecar writes which died left.
void remove_dead_temporaries(const std::filesystem::path& folder);

}  // namespace velmora::sidecar
