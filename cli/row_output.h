// Catalogue rows as JSON objects (one key per column, in column order).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "db.h"

namespace velmora::cli {

nlohmann::ordered_json row_to_json(const db::CatalogueRow& row);

// Non-UTF-8 file names must not abort the output.
std::string dump_json(const nlohmann::ordered_json& value);

}  // namespace velmora::cli
