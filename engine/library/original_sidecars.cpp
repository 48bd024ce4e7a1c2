/*
 * Decides which original photo gets which sidecar, then carries that plan out.
 * plan_beside_originals settles clashes over a sidecar's name in a map from name to claim, and
 * fills in the fields once the owners are final. write_planned hands each planned sidecar to
 * write_sidecar and files it under the outcome. A dry run takes the same path with another mode,
 * so both give the same kind of report.
 */
#include "library/original_sidecars.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "analysis/extensions.h"
#include "library/picks.h"
#include "platform/path_text.h"

namespace velmora::sidecar {

namespace fs = std::filesystem;

SidecarPlan plan_beside_originals(const std::vector<Photo>& rows, const Options& options) {
    // The file a sidecar is written for, and the photo (index into rows) it belongs to.
    struct Claim {
        std::size_t row;
        fs::path file;
        bool raw() const { return analysis::is_raw_ext(analysis::lower_ext(utf8_of(file.filename()))); }
    };
    // Sidecar name → its claim, and the names in the order they were first claimed.
    std::map<fs::path, Claim> owner;
    std::vector<fs::path> order;
    SidecarPlan plan;
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (const fs::path& file : sidecar_subjects(rows[i], options.profile)) {
            std::error_code gone;
            // With the error_code form a failed lookup does not throw and end the whole plan; that
            // file counts as gone.
            if (!fs::exists(file, gone)) {
                plan.refused.push_back(
                    {utf8_of(file), "the photo is no longer there, so it gets no sidecar"});
                continue;
            }
            const fs::path path = sidecar_path(file, options.profile);
            Claim claim{i, file};
            // try_emplace is given a copy, so `claim` is still whole for the comparison below when
            // the name is taken.
            const auto [it, fresh] = owner.try_emplace(path, claim);
            if (fresh) {
                // A RAW file may take the name over later, which changes the row it belongs to;
                // that is why the names are sorted by owner after the loop.
                order.push_back(path);
                continue;
            }
            // A RAW file keeps a shared name, else the first photo does.
            if (claim.raw() && !it->second.raw()) std::swap(claim, it->second);
            // After the swap `claim` is the loser, whichever came first: with IMG_0001.JPG in row
            // 0 and IMG_0001.DNG in row 3, the DNG keeps the name and row 0 is refused.
            plan.refused.push_back(
                {rows[claim.row].path, utf8_of(path) + " is the sidecar of " +
                                           utf8_of(it->second.file.filename()) +
                                           " too; per-file sidecars (IMG_0001.JPG.xmp) give each its own"});
        }
    // In the order of the rows, as the user sees them.
    std::stable_sort(order.begin(), order.end(),
                     [&](const fs::path& a, const fs::path& b) { return owner.at(a).row < owner.at(b).row; });
    const bool grouped = std::any_of(rows.begin(), rows.end(), [](const Photo& p) { return p.in_group(); });
    // Finding the keepers means ranking the whole catalogue, so it is skipped when no row is in a
    // group.
    const std::set<std::int64_t> keepers = grouped ? picks::group_keepers() : std::set<std::int64_t>{};
    for (const fs::path& path : order) {
        const Photo& photo = rows[owner.at(path).row];
        plan.sidecars.push_back({path, fields_of(photo, keepers.contains(photo.id), options.language)});
    }
    return plan;
}

SidecarReport write_planned(const SidecarPlan& plan, Mode mode) {
    SidecarReport report;
    std::set<fs::path> folders;
    // Once per folder and before the first write. A dry run must not delete files, so it skips
    // this.
    for (const PlannedSidecar& planned : plan.sidecars)
        if (mode == Mode::Write && folders.insert(planned.path.parent_path()).second)
            remove_dead_temporaries(planned.path.parent_path());
    for (const PlannedSidecar& planned : plan.sidecars) {
        // Caught per sidecar, so that one failure does not stop those after it.
        try {
            switch (write_sidecar(planned.path, planned.fields, mode)) {
                case Outcome::Created:
                    report.created.push_back(planned.path);
                    break;
                case Outcome::Updated:
                    report.updated.push_back(planned.path);
                    break;
                case Outcome::Unchanged:
                    report.unchanged.push_back(planned.path);
                    break;
            }
        } catch (const std::exception& e) {
            report.failures.push_back({utf8_of(planned.path), e.what()});
        }
    }
    return report;
}

}  // namespace velmora::sidecar
