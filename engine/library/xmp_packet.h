// Our decisions in an XMP packet, the text of a sidecar file that photo
// editors read: a rating, a colour label and keywords. Only these fields are ever changed;
// everything else in a packet stays as it was, byte for byte.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "domain/label.h"

namespace velmora::xmp {

// What we write: xmp:Rating, xmp:Label, dc:subject and lr:hierarchicalSubject.
struct Fields {
    int rating = 0;                     // 1–5 stars, 0 none, -1 rejected
    std::string label;                  // label_word(); "" for none
    std::vector<std::string> keywords;  // flat keywords (dc:subject)
    std::vector<std::string> paths;     // "Velmora|精选", "Velmora|Selected" (lr:hierarchicalSubject)
};

// A colour label as editors write xmp:Label: "Red", "Yellow", "Green",
// "Blue"; "" for none. An xmp:Label holding one of these words is ours, any
// other text the user's.
std::string_view label_word(Label label);

// The root of our hierarchical keywords: "Velmora|…" entries are ours.
inline constexpr std::string_view KEYWORD_ROOT = "Velmora";

// A packet we do not edit (not well-formed UTF-8 XMP, a document type
// declaration, our fields in a form we would have to guess at): left as it is.
class BadPacket : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `packet` with our fields set to `fields` in every rdf:RDF it holds: the
// rating replaced, the label replaced and noted as ours (with none, a label
// our note says we wrote taken out, anyone else's kept, and the note with
// it), our earlier keywords (every "Velmora|…" path, its last
// part and any verdict keyword, in either language, among the flat
// keywords) replaced by `fields'`
// and every other keyword kept; a keyword property holding one value rather
// than a list gets a list with that value first. New lines follow the
// packet's own line ends and indentation, and a list that already holds
// just our keywords, in any order, is left as it is, so editing the result
// again with the same fields gives it back unchanged. An empty `packet` gives a new
// sidecar. Throws BadPacket.
std::string with_fields(std::string_view packet, const Fields& fields);

}  // namespace velmora::xmp
