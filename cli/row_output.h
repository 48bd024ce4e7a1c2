// Catalogue text as the CLI prints it: rows as JSON objects (one key per
// column, in table order) and text made safe for a terminal line.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "domain/photo.h"
#include "library/export.h"

namespace velmora::cli {

// A path that is not valid UTF-8 also gets "path_bytes", the base64 of its
// raw bytes: "path" then shows U+FFFD in their place and no longer names the
// file. "companions" lists the RAW files that go with the photo, "exif" its
// facts and "faces" its faces (faces_json).
nlohmann::ordered_json row_to_json(const Photo& photo);

// [{"x", "y", "width", "height", "eyes_closed", "sharpness"}, ...] in the
// photo's upright pixels; "eyes_closed" is null where the eyes could not be
// judged.
nlohmann::ordered_json faces_json(const std::vector<Face>& faces);

// [{"file", "reason"}, ...].
nlohmann::ordered_json failures_json(const std::vector<exporting::ExportFailure>& failures);

// Non-UTF-8 file names must not abort the output.
std::string dump_json(const nlohmann::ordered_json& value);

// File names may hold any byte but '/' and NUL, so text output escapes what
// would break a tab-separated line or drive the terminal: tab, newline and
// carriage return as \t \n \r, the other control characters (C0, DEL, C1)
// and bytes that are not UTF-8 as \xHH per byte, and the backslash as \\.
// Undoing the escapes gives back the exact bytes.
std::string escape_text(std::string_view text);

}  // namespace velmora::cli
