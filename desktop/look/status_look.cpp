/*
 * Gives a verdict its word, from the engine in the current interface language, and its colour,
 * from a local table.
 */
#include "look/status_look.h"

#include <array>
#include <cstddef>

#include "look/engine_words.h"
#include "look/qt_text.h"

namespace velmora::desktop {

QString verdict_text(Status status) { return qs(status_word(status, interface_language())); }

QColor verdict_color(Status status) {
    // In the order of the enumeration.
    static const std::array<QColor, 4> colors = {QColor("#0f9f76"), QColor("#df8a22"), QColor("#6d5bd0"),
                                                 QColor("#d94a4a")};
    // The status is the index, unchecked: its values must run from 0 to 3 in the table's order.
    return colors[static_cast<std::size_t>(status)];
}

}  // namespace velmora::desktop
