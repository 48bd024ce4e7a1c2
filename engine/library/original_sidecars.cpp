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

SidecarPlan plan_beside_originals(const std::vector<Photo>& rows, Naming naming) {
    // Sidecar name → the photo (index into rows) that writes it.
    std::map<fs::path, std::size_t> owner;
    const auto is_raw = [&](std::size_t i) {
        return analysis::is_raw_ext(analysis::lower_ext(utf8_of(sidecar_subject(rows[i]).filename())));
    };
    SidecarPlan plan;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::error_code gone;
        if (!fs::exists(sidecar_subject(rows[i]), gone)) {
            plan.refused.push_back({rows[i].path, "the photo is no longer there, so it gets no sidecar"});
            continue;
        }
        const fs::path path = sidecar_path(sidecar_subject(rows[i]), naming);
        const auto [it, fresh] = owner.try_emplace(path, i);
        if (fresh) continue;
        std::size_t loser = i;
        if (is_raw(i) && !is_raw(it->second)) std::swap(loser, it->second);
        plan.refused.push_back(
            {rows[loser].path, utf8_of(path) + " is the sidecar of " +
                                   utf8_of(sidecar_subject(rows[it->second]).filename()) +
                                   " too; name sidecars by the whole file name to give each its own"});
    }
    // In the order of the rows, as the user sees them.
    std::vector<std::pair<std::size_t, fs::path>> kept;
    for (const auto& [path, i] : owner) kept.emplace_back(i, path);
    std::sort(kept.begin(), kept.end());
    const bool grouped = std::any_of(rows.begin(), rows.end(), [](const Photo& p) { return p.in_group(); });
    const std::set<std::int64_t> keepers = grouped ? picks::group_keepers() : std::set<std::int64_t>{};
    for (const auto& [i, path] : kept)
        plan.sidecars.push_back({path, fields_of(rows[i], keepers.contains(rows[i].id))});
    return plan;
}

SidecarReport write_planned(const SidecarPlan& plan, Mode mode) {
    SidecarReport report;
    std::set<fs::path> folders;
    for (const PlannedSidecar& planned : plan.sidecars)
        if (mode == Mode::Write && folders.insert(planned.path.parent_path()).second)
            remove_dead_temporaries(planned.path.parent_path());
    for (const PlannedSidecar& planned : plan.sidecars) {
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
