// Catalogue text as the CLI prints it: rows as JSON objects (one key per
// column, in table order). Text output goes through text::terminal_safe.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/schema.h"
#include "domain/photo.h"
#include "library/export.h"

namespace velmora::cli {

// Sets `key` to `path` and, when the path is not valid UTF-8, "path_bytes" to
// the base64 of its raw bytes: the text then shows U+FFFD in their place and
// no longer names the file. Every object of the output that names a file
// goes through here.
void put_path(nlohmann::ordered_json& object, const std::string& key, const std::string& path);

// One key per column in table order, "path_bytes" after "path" (put_path);
// then "companions", the RAW files that go with the photo, "exif", its facts,
// "faces", its faces (faces_json), "focus" (focus_json) and "by_hand"
// (marks_json of the marks set by hand).
nlohmann::ordered_json row_to_json(const Photo& photo);

// The value of one column of the row; null for no label.
nlohmann::ordered_json column_json(const Photo& photo, const schema::Column& column);

// {"review_status": "weak", "label": "red"}: the marks present, keyed by
// their columns' names; {} for none.
nlohmann::ordered_json marks_json(const Marks& marks);

// [{"x", "y", "width", "height", "eyes_closed", "sharpness"}, ...] in the
// photo's upright pixels; "eyes_closed" is null where the eyes could not be
// judged.
nlohmann::ordered_json faces_json(const std::vector<Face>& faces);

// {"detail", "soft"}: the detail where the photo is sharpest, larger is
// sharper, and whether it is well softer than the sharpest of its group
// (null in no group); null when the focus was not measured.
nlohmann::ordered_json focus_json(const std::optional<Focus>& focus);

// [{"file", "reason"}, ...], "path_bytes" beside a "file" that is not UTF-8.
nlohmann::ordered_json failures_json(const std::vector<exporting::ExportFailure>& failures);

// Non-UTF-8 file names must not abort the output.
std::string dump_json(const nlohmann::ordered_json& value);

}  // namespace velmora::cli
