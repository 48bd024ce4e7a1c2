// Which catalogued photos a command works on: a view (with a search), or
// photos named by id.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "domain/photo.h"

namespace velmora::cli {

struct Selection {
    std::string view = "all";
    std::string search;
    std::vector<std::int64_t> ids;
    CLI::Option* view_option = nullptr;
    CLI::Option* search_option = nullptr;
    CLI::Option* ids_option = nullptr;
};

// Adds --view, --search and --ids (--ids excludes the other two).
void add_selection(CLI::App* cmd, Selection& selection, const std::string& what);

// The selected rows: the view's as `list` orders them, or the ids' best
// first. An id the catalogue does not hold is refused (UsageError).
std::vector<Photo> selected_rows(const Selection& selection);

}  // namespace velmora::cli
