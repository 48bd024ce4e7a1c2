// A photo's verdict: the four the review gives and a hand change may set.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "domain/language.h"

namespace velmora {

// In listing order: a listing shows selected photos first, waste last.
enum class Status { Selected, Weak, Empty, Waste };

inline constexpr std::array<Status, 4> STATUSES = {Status::Selected, Status::Weak, Status::Empty,
                                                   Status::Waste};

// The key stored in the catalogue and the cache and printed by the CLI:
// "selected", "weak", "empty", "waste".
std::string_view status_key(Status status);
// The status of a key; nothing for any other text.
std::optional<Status> status_from_key(std::string_view key);

// The verdict's word, as the window shows it: 精选, 较差, 空镜, 废片; in
// English Pick, Weak, Empty, Reject (short enough for a card's buttons; the
// view says "Empty scenes").
std::string_view status_word(Status status, Language language = Language::chinese);

// The verdict as a keyword in a photo's sidecar: the word in Chinese; in
// English Selected, Weak, Empty scene, Rejected, which read as what the
// photo is.
std::string_view status_keyword(Status status, Language language);

// The verdict column as the catalogue holds it: one of the four statuses, or
// any other text, which a catalogue edited by another program may hold (such
// a row counts in no status view, is listed last and is shown as its text).
class StoredStatus {
public:
    StoredStatus(Status status = Status::Selected) : value_(status) {}
    // A status's key gives that status; any other text is kept as it is.
    static StoredStatus from_text(std::string_view text);

    // The status, or nothing for another text.
    std::optional<Status> status() const;
    // The status's key, or the other text.
    std::string_view text() const;

    bool operator==(const StoredStatus&) const = default;

private:
    std::variant<Status, std::string> value_;
};

}  // namespace velmora
