// How the window shows what a photo's focus says: 跑焦 on its card and the
// outline the loupe draws round its sharpest region.
#pragma once

#include "domain/photo.h"
#include "look/mark_look.h"

namespace velmora::desktop {

// The card's mark of a photo out of focus.
MarkLook out_of_focus_look();

// The outline of the sharpest region: "最清晰区域", with "跑焦" after it
// for a photo out of focus; its colour says the same.
MarkLook focus_region_look(const Focus& focus);

}  // namespace velmora::desktop
