// The sidecar editor on any packet text, with decisions taken from the
// input too. Its first three bytes choose the decisions (stars, verdict,
// tags); the rest is the packet. Besides not crashing, an edited packet must
// still be well-formed XML with its namespaces declared, and editing it
// again with the same decisions must change nothing, or the sidecar would
// be written anew on every export.
#include "library/xmp_packet.h"

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "domain/photo.h"
#include "library/sidecar.h"

using namespace velmora;

namespace {

// The review's own tags, and two that only a hand edit or another program
// would give: text that must be escaped, and our path separator.
constexpr std::string_view TAGS[] = {"空镜",   "严重模糊", "模糊",          "过曝",
                                     "低反差", "推荐",     "R&D <a> \"b\"", "x|y"};

// A photo's decisions from three bytes, made into fields as the sidecar
// writer makes them.
xmp::Fields fields_from(std::uint8_t stars, std::uint8_t verdict, std::uint8_t tag_bits) {
    Photo photo;
    photo.star_rating = stars % 7 - 1;
    // One of the four verdicts, or a text another program left in the catalogue.
    photo.review_status = verdict % 5 < STATUSES.size() ? StoredStatus(STATUSES[verdict % 5])
                                                        : StoredStatus::from_text("checked");
    for (std::size_t i = 0; i < std::size(TAGS); ++i) {
        if (!(tag_bits >> i & 1)) continue;
        if (!photo.tags.empty()) photo.tags += ',';
        photo.tags += TAGS[i];
    }
    // The higher values of the verdict byte: in a group, its keeper, and
    // the language of the keywords.
    if (verdict / 5 % 2) photo.similar_group = "S0001";
    return sidecar::fields_of(photo, verdict / 10 % 2,
                              verdict / 20 % 2 ? Language::english : Language::chinese);
}

// Why `text` is not namespace-well-formed XML, as expat says, or empty.
std::string xml_error(std::string_view text) {
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    const std::string error = ok ? std::string()
                                 : std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                                       std::to_string(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    return error;
}

// Prints the texts (the edit of the edit last, when there is one) and stops.
[[noreturn]] void fail(const std::string& what, std::string_view packet, std::string_view edited,
                       std::string_view again = {}) {
    std::fprintf(stderr, "%s\n", what.c_str());
    for (const auto& [name, text] :
         {std::pair{"packet", packet}, {"edited", edited}, {"edited again", again}})
        if (!text.empty())
            std::fprintf(stderr, "--- %s ---\n%.*s\n", name, static_cast<int>(text.size()), text.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const xmp::Fields fields = fields_from(data[0], data[1], data[2]);
    const std::string_view packet(reinterpret_cast<const char*>(data + 3), size - 3);
    std::string edited;
    try {
        edited = xmp::with_fields(packet, fields);
    } catch (const xmp::BadPacket&) {
        return 0;  // left as it is, which is what the writer does
    }
    if (const std::string error = xml_error(edited); !error.empty())
        fail("the edited packet is not well-formed XML: " + error, packet, edited);
    std::string again;
    try {
        again = xmp::with_fields(edited, fields);
    } catch (const xmp::BadPacket& e) {
        fail(std::string("the edited packet could not be edited again: ") + e.what(), packet, edited);
    }
    if (again != edited) fail("editing the edited packet again changed it", packet, edited, again);
    return 0;
}
