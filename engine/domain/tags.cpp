/*
 * Finds a tag by its stored word in a linear search of TAGS; unknown text comes back as the
 * caller's own view.
 */
#include "domain/tags.h"

namespace velmora {

std::string_view tag_in(std::string_view tag, Language language) {
    for (const Tag& known : TAGS)
        if (known.word == tag) return language == Language::english ? known.english : known.word;
    return tag;
}

}  // namespace velmora
