// Copying catalogue rows' source files into an output folder.
#pragma once

#include "db.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace velmora::exporting {

// "0007_IMG_0001.JPG": id zero-padded to 4 digits, "_", source file name.
std::string export_name(std::int64_t image_id, const std::filesystem::path& source);

// Creates `target`, copies each existing source (content, permission bits,
// times) under its export name, overwriting; returns the number copied.
int copy_rows(const std::vector<db::CatalogueRow>& rows, const std::filesystem::path& target);

// Rows of the given ids, highest quality first (any number of ids).
std::vector<db::CatalogueRow> rows_by_ids(const std::set<std::int64_t>& image_ids);

// Every row of one status, highest quality first; on a connection of its
// own, or on `conn` for a caller that reads several statuses in one go.
std::vector<db::CatalogueRow> rows_with_status(const std::string& status);
std::vector<db::CatalogueRow> rows_with_status(SQLite::Database& conn, const std::string& status);

}  // namespace velmora::exporting
