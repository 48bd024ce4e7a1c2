/*
 * Reads the out-of-focus mark, which is false when focus was not measured or not compared, and
 * parses its filter's keys.
 */
#include "domain/focus_marks.h"

#include "domain/keys.h"

namespace velmora {

bool out_of_focus(const Photo& photo) { return photo.focus && photo.focus->soft == true; }

std::optional<FocusFilter> focus_filter_from_key(std::string_view key) {
    return enum_from_key<FocusFilter>(FOCUS_FILTER_KEYS, key);
}

}  // namespace velmora
