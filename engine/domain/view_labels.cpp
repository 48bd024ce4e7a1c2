/*
 * Holds the label and colour tables and finds a key in them by one linear search, which both
 * lookup overloads share.
 */
#include "domain/view_labels.h"

namespace velmora::views {

const std::array<Label, 7> VIEW_LABELS = {{
    {"all", "全部"},
    {"recommend", "推荐"},
    {"selected", "精选"},
    {"weak", "较差"},
    {"empty", "空镜"},
    {"waste", "废片"},
    {"duplicate", "重复去重"},
}};

const std::array<Label, 4> STATUS_LABELS = {{
    {"selected", "精选"},
    {"weak", "较差"},
    {"empty", "空镜"},
    {"waste", "废片"},
}};

const std::array<Label, 4> STATUS_COLORS = {{
    {"selected", "#0f9f76"},
    {"weak", "#df8a22"},
    {"empty", "#6d5bd0"},
    {"waste", "#d94a4a"},
}};

namespace {

// The length is a template parameter because the tables differ in size. The pointer returned leads
// into the table itself, so it stays good as long as the table does.
template <std::size_t N>
const std::string_view* find_label(const std::array<Label, N>& table, std::string_view key) {
    for (const auto& [k, label] : table)
        if (k == key) return &label;
    return nullptr;
}

}  // namespace

// The array's length picks the overload: a table of another size needs its own.
const std::string_view* lookup(const std::array<Label, 7>& table, std::string_view key) {
    return find_label(table, key);
}

const std::string_view* lookup(const std::array<Label, 4>& table, std::string_view key) {
    return find_label(table, key);
}

}  // namespace velmora::views
