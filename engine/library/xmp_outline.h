// The parts of an XMP packet our fields live in, and where each stands in
// the text: every rdf:RDF, its descriptions, the rating, label and keyword
// properties in them and the items of their lists. Nothing else is kept,
// so a packet of any size costs memory only for what could be edited.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::xmp {

inline constexpr std::string_view RDF_NS = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view XMP_NS = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::string_view DC_NS = "http://purl.org/dc/elements/1.1/";
inline constexpr std::string_view LR_NS = "http://ns.adobe.com/lightroom/1.0/";
// Our own note of the label we wrote, so that a later write can tell it from
// a label the user set in an editor.
inline constexpr std::string_view OWN_NS = "http://ns.velmora.invalid/xmp/1.0/";

enum class Kind : unsigned char {
    Rdf,          // rdf:RDF, one of possibly several
    Description,  // rdf:Description directly inside it
    Rating,       // xmp:Rating in a description
    Label,        // xmp:Label in a description
    OwnLabel,     // our note of the label we wrote, in a description
    Keywords,     // dc:subject in a description
    Paths,        // lr:hierarchicalSubject in a description
    Container,    // rdf:Bag, rdf:Seq or rdf:Alt inside a keyword property
    Item,         // rdf:li inside such a container
    Other,        // any other element inside one of our properties
};

// What the edits need of an element's attributes; few elements have any.
struct Attributes {
    // Descriptions: rdf:about, and the names of an xmp:Rating attribute, an
    // xmp:Label attribute, our note of the label and a keyword property
    // written as an attribute, as the packet spells them.
    std::string about, rating, label, own_label, list;
    // Our properties: the first attribute that makes one more than a value
    // or a list (rdf:resource, rdf:parseType, a field), as spelled.
    std::string odd;
};

struct Element {
    Kind kind = Kind::Other;
    // rdf:RDF and our properties: the prefix "rdf" names the RDF namespace
    // there, so "rdf:Bag" may be written inside without declaring it.
    bool rdf_bound = false;
    int parent = -1;
    int first_child = -1, last_child = -1, next_sibling = -1;
    int attributes = -1;                         // in Outline::attributes, if any
    std::size_t start_begin = 0, start_end = 0;  // the start tag
    std::size_t end_begin = 0, end_end = 0;      // the end tag; empty for <a/>
    // Items and our properties: the character data directly inside.
    std::string text;

    bool self_closed() const { return end_begin == end_end; }
};

struct Outline {
    std::vector<Element> elements;  // in document order; `parent` etc. index them
    std::vector<Attributes> attributes;

    const Attributes& attributes_of(const Element& e) const;
};

// Throws BadPacket for a packet that is not well-formed UTF-8 XML or has a
// document type declaration: entities would be expanded where they stand,
// so their text could not be edited or written back.
Outline outline_of(std::string_view packet);

}  // namespace velmora::xmp
