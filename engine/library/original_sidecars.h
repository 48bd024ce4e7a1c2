// Sidecars beside the original photos, written only when the user asks:
// first a plan (which photo gets which sidecar) and its dry run (what would
// be created, updated or left alone), then the writes.
#pragma once

#include <filesystem>
#include <vector>

#include "domain/photo.h"
#include "library/export.h"
#include "library/sidecar.h"

namespace velmora::sidecar {

struct PlannedSidecar {
    std::filesystem::path path;
    xmp::Fields fields;
};

struct SidecarPlan {
    std::vector<PlannedSidecar> sidecars;
    // Photos left without one (their sidecar's name is another photo's) and
    // files that are gone.
    std::vector<exporting::ExportFailure> refused;
};

// The sidecars beside the photos, as `options` name and word them: one per photo, beside its RAW
// file when it has one, or one beside each of its files. Where two photos
// would share a sidecar's name (IMG_0001.JPG and IMG_0001.PNG by their stem),
// a RAW file keeps it, else the first photo; the others are refused, as is a
// file that is gone. Which photo each duplicate group keeps is read from the
// catalogue (its tags agree with that).
SidecarPlan plan_beside_originals(const std::vector<Photo>& rows, const Options& options);

// The sidecars by what was done to them (or, in a dry run, would be).
struct SidecarReport {
    std::vector<std::filesystem::path> created, updated, unchanged;
    std::vector<exporting::ExportFailure> failures;  // file: the sidecar
};

// Writes the plan; a sidecar that fails or is left alone is recorded with
// its reason and the next goes on.
SidecarReport write_planned(const SidecarPlan& plan, Mode mode = Mode::Write);

}  // namespace velmora::sidecar
