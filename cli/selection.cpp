/*
 * Ties the selection options to a Selection and later turns it into photos. add_selection must run
 * before the parse and the Selection must outlive it; selected_rows then takes the ids if there
 * are some, otherwise the view and search.
 */
#include "selection.h"

#include <set>

#include "commands.h"
#include "library/export.h"
#include "library/views.h"
#include "usage_error.h"

namespace velmora::cli {

void add_selection(CLI::App* cmd, Selection& selection, const std::string& what) {
    selection.view_option = cmd->add_option("--view", selection.view, "View key: the view's rows, " + what)
                                ->check(CLI::IsMember(view_keys()))
                                ->capture_default_str();
    selection.search_option =
        cmd->add_option("--search", selection.search, "File-name search text, as with --view");
    // Added last because excludes needs the two options above.
    selection.ids_option =
        cmd->add_option("--ids", selection.ids, "Image ids (as `list` shows them), e.g. 3,7,9")
            ->delimiter(',')
            ->type_name("ID,...")
            ->excludes(selection.view_option, selection.search_option);
}

std::vector<Photo> selected_rows(const Selection& selection) {
    if (selection.ids.empty()) return views::query_rows(selection.view, selection.search);
    // The set folds repeats, so 3,3,7 counts as two ids and the size comparison below holds.
    const std::set<std::int64_t> ids(selection.ids.begin(), selection.ids.end());
    std::vector<Photo> rows = exporting::rows_by_ids(ids);
    if (rows.size() < ids.size()) {
        // Striking out the ids found leaves the unknown ones; the smallest is named.
        std::set<std::int64_t> missing = ids;
        for (const Photo& row : rows) missing.erase(row.id);
        throw UsageError("unknown image id " + std::to_string(*missing.begin()));
    }
    return rows;
}

}  // namespace velmora::cli
