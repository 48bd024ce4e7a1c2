// What the main area shows in front: the grid of cards, the loupe or
// compare. The window asks the one in front which photo the culling keys
// act on and lets it take the commands that mean something only there.
#pragma once

#include <QtGlobal>
#include <optional>
#include <vector>

#include "grid/listed_rows.h"
#include "input/actions.h"
#include "input/focus_rule.h"

namespace velmora::desktop {

class Surface {
public:
    virtual ~Surface() = default;

    // The photo the culling keys act on; 0 for none.
    virtual qint64 photo_id() const = 0;
    // Takes a command that means something here only (zoom, ←/→); false
    // leaves it to the window.
    virtual bool handle(Intent command) = 0;
    // Follows the grid's current card (`row` of `rows`) after the listing
    // changed; false when nothing is left to show here.
    virtual bool show_current(const ListedRows& /*rows*/, int /*row*/) { return true; }
    // How the grid's current card follows a hand change made here; nothing
    // when this surface keeps its own place (compare holds its group).
    virtual std::optional<Follow> follow() const = 0;
    // A viewer over the grid, which Enter and Esc close.
    virtual bool is_viewer() const { return true; }
    // The group side by side, for "keep this one"; empty elsewhere.
    virtual std::vector<qint64> group_ids() const { return {}; }
};

}  // namespace velmora::desktop
