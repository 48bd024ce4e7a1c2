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

}  // namespace velmora
