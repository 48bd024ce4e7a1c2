// The marks a user sets on a photo by hand: its verdict, its stars and its
// colour label. Each one is optional: in a remembered decision an absent mark is "as the scan
// gave it", in a change it is "left as it is". The catalogue's columns of
// every mark are declared once, in catalogue/mark_columns.h.
#pragma once

#include <optional>

#include "domain/label.h"
#include "domain/status.h"

namespace velmora {

struct Marks {
    std::optional<StoredStatus> status = std::nullopt;
    std::optional<int> stars = std::nullopt;
    std::optional<Label> label = std::nullopt;
    bool operator==(const Marks&) const = default;
};

}  // namespace velmora
