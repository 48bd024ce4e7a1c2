#include "domain/status.h"

#include <cstddef>

namespace velmora {

namespace {

struct Names {
    std::string_view key;
    std::string_view word;
};

// In the order of the enumeration.
constexpr std::array<Names, 4> NAMES = {{
    {"selected", "精选"},
    {"weak", "较差"},
    {"empty", "空镜"},
    {"waste", "废片"},
}};

const Names& names_of(Status status) { return NAMES[static_cast<std::size_t>(status)]; }

}  // namespace

std::string_view status_key(Status status) { return names_of(status).key; }

std::string_view status_word(Status status) { return names_of(status).word; }

std::optional<Status> status_from_key(std::string_view key) {
    for (Status status : STATUSES)
        if (status_key(status) == key) return status;
    return std::nullopt;
}

StoredStatus StoredStatus::from_text(std::string_view text) {
    StoredStatus stored;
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
    return std::get<std::string>(value_);
}

}  // namespace velmora
