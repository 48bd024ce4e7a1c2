/*
 * Turns a verdict into its stored key and its words, and stored text back into a verdict. One
 * table feeds both directions: names_of picks a row by the enumeration's value, and
 * status_from_key compares each status's key with the text. StoredStatus builds on that pair, so
 * catalogue text that is no key survives a round trip.
 */
#include "domain/status.h"

#include <cstddef>

namespace velmora {

namespace {

struct Names {
    std::string_view key;
    std::string_view word;
    std::string_view english;
    std::string_view english_keyword;
};

// In the order of the enumeration.
constexpr std::array<Names, 4> NAMES = {{
    {"selected", "精选", "Pick", "Selected"},
    {"weak", "较差", "Weak", "Weak"},
    {"empty", "空镜", "Empty", "Empty scene"},
    {"waste", "废片", "Reject", "Rejected"},
}};

// The enumerator's value is the row index: Status::Empty is 2 and reads the third row. Reordering
// either side alone gives wrong words without an error.
const Names& names_of(Status status) { return NAMES[static_cast<std::size_t>(status)]; }

}  // namespace

std::string_view status_key(Status status) { return names_of(status).key; }

std::string_view status_word(Status status, Language language) {
    return language == Language::english ? names_of(status).english : names_of(status).word;
}

std::string_view status_keyword(Status status, Language language) {
    return language == Language::english ? names_of(status).english_keyword : names_of(status).word;
}

std::optional<Status> status_from_key(std::string_view key) {
    for (Status status : STATUSES)
        if (status_key(status) == key) return status;
    return std::nullopt;
}

StoredStatus StoredStatus::from_text(std::string_view text) {
    StoredStatus stored;
    // A known key is stored as the Status, never as a string, so from_text("weak") equals
    // StoredStatus(Status::Weak).
    if (const auto status = status_from_key(text))
        stored.value_ = *status;
    else
        stored.value_ = std::string(text);
    return stored;
}

std::optional<Status> StoredStatus::status() const {
    if (const auto* status = std::get_if<Status>(&value_)) return *status;
    return std::nullopt;
}

std::string_view StoredStatus::text() const {
    if (const auto* status = std::get_if<Status>(&value_)) return status_key(*status);
    // The view points into this object's own string, so it must not outlive the object.
    return std::get<std::string>(value_);
}

}  // namespace velmora
