/*
 * Turns labels into keys and back by array position, so LABEL_KEYS and the enumerators must change
 * together.
 */
#include "domain/label.h"

#include <cstddef>

#include "domain/keys.h"

namespace velmora {

std::string_view label_key(Label label) { return LABEL_KEYS[static_cast<std::size_t>(label)]; }

std::optional<Label> label_from_key(std::string_view key) { return enum_from_key<Label>(LABEL_KEYS, key); }

}  // namespace velmora
