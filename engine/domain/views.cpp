/*
 * Finds views by key and maps a view to the verdict it lists, leaning on the status keys doubling
 * as view keys.
 */
#include "domain/views.h"

namespace velmora::views {

const View* view_of(std::string_view key) {
    for (const View& view : VIEWS)
        if (view.key == key) return &view;
    return nullptr;
}

std::optional<Status> status_of_view(std::string_view key) {
    // "recommend" is looked up as "selected"; "all", "unreviewed" and "duplicate" match no status
    // key and give nothing.
    return status_from_key(key == "recommend" ? status_key(Status::Selected) : key);
}

}  // namespace velmora::views
