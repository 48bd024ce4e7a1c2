// XMP sidecar files: where a photo's sidecar goes and writing one without
// ever losing what an editor keeps in it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "domain/photo.h"
#include "library/xmp_packet.h"

namespace velmora::sidecar {

// How a sidecar is named after its file: IMG_0001.xmp (the stem) or
// IMG_0001.JPG.xmp (the whole name).
enum class Naming { Stem, Full };

// "stem", "full".
std::string_view naming_key(Naming naming);
std::optional<Naming> naming_from_key(std::string_view key);

// The sidecar of `file` in `naming`.
std::filesystem::path sidecar_path(const std::filesystem::path& file, Naming naming);

// The file a photo's sidecar is named after: its RAW file when it has one
// (editors look for a RAW file's sidecar), else the photo itself.
std::filesystem::path sidecar_subject(const Photo& photo);

// A photo's decisions as sidecar fields: its stars (-1 for waste), its
// colour label, its verdict word and the tags that agree with it, as keywords and as
// "Velmora|…" paths. `group_keeper`: the photo is the one its duplicate
// group keeps (picks.h). Only a 精选 photo is 推荐, only the keeper is
// 组内最佳, and only a member thrown out for the keeper is 重复: what the
// scan wrote and the user changed since would otherwise contradict.
xmp::Fields fields_of(const Photo& photo, bool group_keeper);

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
