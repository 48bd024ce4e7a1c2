/*
 * Turns catalogue values into ordered JSON and JSON into text. row_to_json builds a whole photo by
 * walking the schema's column tables and calling the smaller builders for faces, focus and hand
 * marks, so key order follows those tables. Single values pass through json_of, file names through
 * put_path, and dump_json comes last, when the object is complete.
 */
#include "row_output.h"

#include <openssl/evp.h>

#include <variant>

#include "catalogue/mark_columns.h"
#include "catalogue/schema.h"
#include "platform/text.h"

namespace velmora::cli {

namespace {

// Every three bytes, or what remains of them, become four characters: 4 bytes give 4 * ((4 + 2) /
// 3) = 8, and one more place is kept for the NUL.
std::string base64(std::string_view bytes) {
    // EVP_EncodeBlock writes a NUL after the text.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // The returned length leaves out the NUL, so this cuts it off; empty input ends as an empty
    // string.
    out.resize(static_cast<std::size_t>(length));
    return out;
}

nlohmann::ordered_json json_of(const schema::Value& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            // Chosen at compile time for each alternative of the variant: the empty one becomes
            // null, the others convert by their own type.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
                return nullptr;
            else
                return v;
        },
        value);
}

}  // namespace

void put_path(nlohmann::ordered_json& object, const std::string& key, const std::string& path) {
    object[key] = path;
    // The second key is fixed whatever `key` is, so one object can carry the raw bytes of one path
    // only.
    if (!text::is_utf8(path)) object["path_bytes"] = base64(path);
}

nlohmann::ordered_json column_json(const Photo& photo, const schema::Column& column) {
    // Compares the member the column points to, not its name, so the exception holds for the label
    // alone.
    if (column.member == schema::Member(&Photo::label) && photo.label == Label::None) return nullptr;
    return json_of(schema::value_of(photo, column));
}

nlohmann::ordered_json marks_json(const Marks& marks) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // An absent mark leaves its key out here, where column_json would give a null.
    for (const marks::MarkColumn& column : marks::MARK_COLUMNS)
        if (const schema::Value value = marks::value_of(marks, column);
            !std::holds_alternative<std::monostate>(value))
            out[std::string(column.name)] = json_of(value);
    return out;
}

nlohmann::ordered_json row_to_json(const Photo& photo) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const schema::Column& column : schema::IMAGE_COLUMNS) {
        if (column.name == "path")
            put_path(out, "path", photo.path);
        else
            out[std::string(column.name)] = column_json(photo, column);
    }
    out["companions"] = photo.companions;
    // Absent facts are null; a photo read without its facts has none.
    const PhotoFacts facts = photo.facts ? *photo.facts : PhotoFacts{};
    // `exif` refers into `out`, and ordered_json keeps its members in a vector: adding another key
    // to `out` may move them. Fill `exif` completely before "faces" is set.
    nlohmann::ordered_json& exif = out["exif"] = nlohmann::ordered_json::object();
    for (const schema::FactColumn& column : schema::FACT_COLUMNS) {
        const schema::Value value = schema::value_of(facts, column);
        const auto* text = std::get_if<std::string>(&value);
        // Empty text counts as an absent fact and becomes null. For other types `text` is a null
        // pointer, so a number 0 stays 0.
        exif[std::string(column.name)] = text && text->empty() ? nlohmann::ordered_json() : json_of(value);
    }
    out["faces"] = faces_json(photo.faces);
    out["focus"] = focus_json(photo.focus);
    out["by_hand"] = marks_json(photo.by_hand);
    return out;
}

nlohmann::ordered_json faces_json(const std::vector<Face>& faces) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    // The test on eyes_closed asks whether it holds a value, so a judged false is printed as
    // false, not null.
    for (const Face& f : faces)
        out.push_back({{"x", f.x},
                       {"y", f.y},
                       {"width", f.width},
                       {"height", f.height},
                       {"eyes_closed", f.eyes_closed ? nlohmann::ordered_json(*f.eyes_closed) : nullptr},
                       {"sharpness", f.sharpness}});
    return out;
}

nlohmann::ordered_json focus_json(const std::optional<Focus>& focus) {
    if (!focus) return nullptr;
    return {{"detail", focus->detail},
            {"soft", focus->soft ? nlohmann::ordered_json(*focus->soft) : nullptr}};
}

nlohmann::ordered_json failures_json(const std::vector<exporting::ExportFailure>& failures) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& f : failures) {
        nlohmann::ordered_json failure = nlohmann::ordered_json::object();
        put_path(failure, "file", f.file);
        failure["reason"] = f.reason;
        out.push_back(std::move(failure));
    }
    return out;
}

std::string dump_json(const nlohmann::ordered_json& value) {
    // Indents by two and leaves non-ASCII letters as they are. The replace handler writes U+FFFD
    // for invalid UTF-8, where the library's default would throw.
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmora::cli
