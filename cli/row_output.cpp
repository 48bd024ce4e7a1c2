#include "row_output.h"

#include <openssl/evp.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <variant>

#include "catalogue/schema.h"

namespace velmora::cli {

namespace {

// Calls `visit(begin, end, code_point)` for each character of `text`; an
// ill-formed sequence comes as a negative code point.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t begin = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        visit(begin, i, c);
    }
}

bool valid_utf8(std::string_view text) {
    bool valid = true;
    for_each_code_point(text, [&](std::int32_t, std::int32_t, UChar32 c) { valid = valid && c >= 0; });
    return valid;
}

std::string base64(std::string_view bytes) {
    // EVP_EncodeBlock writes a NUL after the text.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

nlohmann::ordered_json json_of(const schema::Value& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
                return nullptr;
            else
                return v;
        },
        value);
}

// The escapes a reader knows at sight; other control bytes become \xHH.
constexpr std::pair<UChar32, const char*> NAMED_ESCAPES[] = {
    {'\\', "\\\\"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}};

bool is_control(UChar32 c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

void append_hex_escape(std::string& out, unsigned char byte) {
    constexpr char HEX[] = "0123456789abcdef";
    out += "\\x";
    out += HEX[byte >> 4];
    out += HEX[byte & 0xf];
}

}  // namespace

nlohmann::ordered_json row_to_json(const Photo& photo) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const schema::Column& column : schema::IMAGE_COLUMNS) {
        out[std::string(column.name)] = json_of(schema::value_of(photo, column));
        if (column.name == "path" && !valid_utf8(photo.path)) out["path_bytes"] = base64(photo.path);
    }
    out["companions"] = photo.companions;
    // Absent facts are null; a photo read without its facts has none.
    const PhotoFacts facts = photo.facts ? *photo.facts : PhotoFacts{};
    nlohmann::ordered_json& exif = out["exif"] = nlohmann::ordered_json::object();
    for (const schema::FactColumn& column : schema::FACT_COLUMNS) {
        const schema::Value value = schema::value_of(facts, column);
        const auto* text = std::get_if<std::string>(&value);
        exif[std::string(column.name)] = text && text->empty() ? nlohmann::ordered_json() : json_of(value);
    }
    out["faces"] = faces_json(photo.faces);
    return out;
}

nlohmann::ordered_json faces_json(const std::vector<Face>& faces) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const Face& f : faces)
        out.push_back({{"x", f.x},
                       {"y", f.y},
                       {"width", f.width},
                       {"height", f.height},
                       {"eyes_closed", f.eyes_closed ? nlohmann::ordered_json(*f.eyes_closed) : nullptr},
                       {"sharpness", f.sharpness}});
    return out;
}

nlohmann::ordered_json failures_json(const std::vector<exporting::ExportFailure>& failures) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& f : failures) out.push_back({{"file", f.file}, {"reason", f.reason}});
    return out;
}

std::string dump_json(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for_each_code_point(text, [&](std::int32_t begin, std::int32_t end, UChar32 c) {
        const auto named = std::find_if(std::begin(NAMED_ESCAPES), std::end(NAMED_ESCAPES),
                                        [c](const auto& entry) { return entry.first == c; });
        if (named != std::end(NAMED_ESCAPES))
            out += named->second;
        else if (c >= 0 && !is_control(c))
            out.append(text.substr(begin, end - begin));
        else
            for (std::int32_t i = begin; i < end; ++i)
                append_hex_escape(out, static_cast<unsigned char>(text[i]));
    });
    return out;
}

}  // namespace velmora::cli
