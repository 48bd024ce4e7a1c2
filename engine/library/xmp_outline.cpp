/*
 * Walks an XMP packet once with expat and records, as byte offsets, where the elements worth
 * editing stand. All handlers share one Parse, passed as expat's user data. The start handler
 * pushes an entry on its stack for each element, whether recorded or not, and the end handler pops
 * it, so the top is the innermost open element. Elements refer to each other by index into one
 * vector and are linked to their parent only when they end. The finished outline is moved out once
 * the parser is freed, and a packet that can't be read is refused with BadPacket.
 */
#include "library/xmp_outline.h"

#include <expat.h>

#include <optional>

#include "library/xmp_packet.h"

namespace velmora::xmp {

namespace {

constexpr std::string_view XML_NS = "http://www.w3.org/XML/1998/namespace";

// Expat hands names as "uri|local|prefix" with this in place of "|".
constexpr char NAME_SEPARATOR = '\x01';

// The parts are views into the string given to name_of, so a Name taken from expat's arguments
// must not outlive the handler call.
struct Name {
    std::string_view uri, local, prefix;

    bool is(std::string_view ns, std::string_view name) const { return uri == ns && local == name; }
    std::string spelled() const {
        return prefix.empty() ? std::string(local) : std::string(prefix) + ":" + std::string(local);
    }
};

// Takes all three forms expat uses: "about" has no namespace, "uri|local" comes from a default
// namespace, and "uri|local|prefix" from a prefixed one. Absent parts stay empty.
Name name_of(std::string_view s) {
    const std::size_t first = s.find(NAME_SEPARATOR);
    if (first == std::string_view::npos) return {{}, s, {}};
    const std::size_t second = s.find(NAME_SEPARATOR, first + 1);
    if (second == std::string_view::npos) return {s.substr(0, first), s.substr(first + 1), {}};
    return {s.substr(0, first), s.substr(first + 1, second - first - 1), s.substr(second + 1)};
}

// Open elements that are not in the outline: outside every rdf:RDF, where
// one may begin, or inside one but holding nothing of ours.
constexpr int OUTSIDE = -1;
// Both markers are negative, so that one test for < 0 tells them from an index into the outline.
constexpr int PASSED_OVER = -2;

// What an element named `name` is inside an element of kind `parent`, if
// it is in the outline at all.
std::optional<Kind> kind_in(Kind parent, const Name& name) {
    switch (parent) {
        case Kind::Rdf:
            if (name.is(RDF_NS, "Description")) return Kind::Description;
            return std::nullopt;
        case Kind::Description:
            if (name.is(XMP_NS, "Rating")) return Kind::Rating;
            if (name.is(XMP_NS, "Label")) return Kind::Label;
            if (name.is(OWN_NS, "Label")) return Kind::OwnLabel;
            if (name.is(DC_NS, "subject")) return Kind::Keywords;
            if (name.is(LR_NS, "hierarchicalSubject")) return Kind::Paths;
            return std::nullopt;
        case Kind::Rating:
        case Kind::Label:
        case Kind::OwnLabel:
            // Child elements here are recorded rather than passed over, so that the editor can
            // notice a structure where it expects a plain value.
            return Kind::Other;
        case Kind::Keywords:
        case Kind::Paths:
            if (name.is(RDF_NS, "Bag") || name.is(RDF_NS, "Seq") || name.is(RDF_NS, "Alt"))
                return Kind::Container;
            return Kind::Other;
        case Kind::Container:
            if (name.is(RDF_NS, "li")) return Kind::Item;
            return std::nullopt;
        case Kind::Item:
        case Kind::Other:
            return std::nullopt;
    }
    return std::nullopt;
}

bool is_property(Kind kind) {
    return kind == Kind::Rating || kind == Kind::Label || kind == Kind::OwnLabel || kind == Kind::Keywords ||
           kind == Kind::Paths;
}

struct Parse {
    XML_Parser parser = nullptr;
    Outline outline;
    std::vector<int> open;               // outline indices, OUTSIDE or PASSED_OVER
    std::vector<std::string> rdf_means;  // what the prefix "rdf" names, innermost last
    // Tells outline_of that on_doctype stopped the parse, which expat otherwise reports like any
    // other error.
    bool doctype = false;

    bool rdf_bound() const { return !rdf_means.empty() && rdf_means.back() == RDF_NS; }
    // The reference lasts only until `elements` grows or loses that element.
    Element& at(int i) { return outline.elements[static_cast<std::size_t>(i)]; }
};

// `attributes` alternates names and values and ends with a null pointer. Namespace declarations
// are not among them, since expat hands those to the namespace handlers.
Attributes attributes_of(Kind kind, const char** attributes) {
    Attributes out;
    for (const char** a = attributes; *a; a += 2) {
        const Name name = name_of(a[0]);
        if (kind == Kind::Description) {
            if (name.is(RDF_NS, "about")) out.about = a[1];
            if (name.is(XMP_NS, "Rating")) out.rating = name.spelled();
            if (name.is(XMP_NS, "Label")) out.label = name.spelled();
            if (name.is(OWN_NS, "Label")) out.own_label = name.spelled();
            if (name.is(DC_NS, "subject") || name.is(LR_NS, "hierarchicalSubject")) out.list = name.spelled();
        } else if (out.odd.empty() && name.uri != XML_NS) {
            // Attributes of the xml: namespace, such as xml:lang, don't count as odd: the content
            // is still a plain value or list.
            out.odd = name.spelled();
        }
    }
    return out;
}

void on_start(void* data, const char* raw_name, const char** attributes) {
    auto* parse = static_cast<Parse*>(data);
    const int parent = parse->open.empty() ? OUTSIDE : parse->open.back();
    const Name name = name_of(raw_name);
    std::optional<Kind> kind;
    if (parent == OUTSIDE)
        kind = name.is(RDF_NS, "RDF") ? std::optional(Kind::Rdf) : std::nullopt;
    else if (parent != PASSED_OVER)
        kind = kind_in(parse->at(parent).kind, name);
    if (!kind) {
        // Outside, an unknown element such as x:xmpmeta leaves its children OUTSIDE, so an rdf:RDF
        // in it is still found. Below a recorded element the whole subtree is passed over.
        parse->open.push_back(parent == OUTSIDE ? OUTSIDE : PASSED_OVER);
        return;
    }
    Element e;
    e.kind = *kind;
    e.parent = parent;
    // Expat counts bytes from the start of its input, and the packet is handed over whole, so
    // these offsets index the packet directly.
    e.start_begin = static_cast<std::size_t>(XML_GetCurrentByteIndex(parse->parser));
    e.start_end = e.start_begin + static_cast<std::size_t>(XML_GetCurrentByteCount(parse->parser));
    // Expat reports an element's namespace declarations before its start, so a declaration of
    // "rdf" on this very tag already counts.
    e.rdf_bound = parse->rdf_bound();
    if (e.kind == Kind::Description || is_property(e.kind)) {
        Attributes noted = attributes_of(e.kind, attributes);
        if (!noted.about.empty() || !noted.rating.empty() || !noted.label.empty() ||
            !noted.own_label.empty() || !noted.list.empty() || !noted.odd.empty()) {
            e.attributes = static_cast<int>(parse->outline.attributes.size());
            parse->outline.attributes.push_back(std::move(noted));
        }
    }
    // The size before the push is the index the new element is about to get.
    parse->open.push_back(static_cast<int>(parse->outline.elements.size()));
    parse->outline.elements.push_back(std::move(e));
}

void on_end(void* data, const char*) {
    auto* parse = static_cast<Parse*>(data);
    const int i = parse->open.back();
    parse->open.pop_back();
    if (i < 0) return;
    Element& e = parse->at(i);
    const auto count = static_cast<std::size_t>(XML_GetCurrentByteCount(parse->parser));
    // An empty-element tag reports its end with no text of its own.
    e.end_begin = count == 0 ? e.start_end : static_cast<std::size_t>(XML_GetCurrentByteIndex(parse->parser));
    // With a start at byte 10, <a/> gives start_end, end_begin and end_end all 14, while <a></a>
    // gives 13, 13 and 17.
    e.end_end = e.end_begin + count;
    // An rdf:RDF has no parent to be linked to; it is found by its kind in `elements`.
    if (e.parent < 0) return;
    Element& parent = parse->at(e.parent);
    // A description with nothing of ours is forgotten, but for the first
    // of its list, whose place and subject new fields follow. Having no
    // children in the outline, it is the last element (and its attributes
    // the last noted).
    if (e.kind == Kind::Description && parent.first_child >= 0 && e.first_child < 0) {
        // The children have ended and been linked by now, so first_child is final. An rdf:about
        // alone does not keep the description.
        const Attributes& noted = parse->outline.attributes_of(e);
        if (noted.rating.empty() && noted.label.empty() && noted.own_label.empty() && noted.list.empty()) {
            // The attributes go first, because `e` no longer exists once its element is popped.
            if (e.attributes >= 0) parse->outline.attributes.pop_back();
            parse->outline.elements.pop_back();
            return;
        }
    }
    if (parent.last_child >= 0)
        parse->at(parent.last_child).next_sibling = i;
    else
        parent.first_child = i;
    parent.last_child = i;
}

// Expat may deliver one run of text in several calls, hence the append. The text arrives decoded,
// "&amp;" as "&", so its length can differ from the bytes in the packet.
void on_text(void* data, const char* text, int size) {
    auto* parse = static_cast<Parse*>(data);
    if (parse->open.empty() || parse->open.back() < 0) return;
    Element& e = parse->at(parse->open.back());
    if (e.kind == Kind::Item || is_property(e.kind)) e.text.append(text, static_cast<std::size_t>(size));
}

// A default namespace has a null prefix and is ignored. A missing uri is pushed as "" so that
// on_namespace_end finds one entry to pop for each declaration.
void on_namespace_start(void* data, const char* prefix, const char* uri) {
    if (prefix && std::string_view(prefix) == "rdf")
        static_cast<Parse*>(data)->rdf_means.emplace_back(uri ? uri : "");
}

void on_namespace_end(void* data, const char* prefix) {
    if (prefix && std::string_view(prefix) == "rdf") static_cast<Parse*>(data)->rdf_means.pop_back();
}

void on_doctype(void* data, const char*, const char*, const char*, int) {
    auto* parse = static_cast<Parse*>(data);
    parse->doctype = true;
    // XML_FALSE makes the stop final: XML_Parse returns an error and can't be resumed.
    XML_StopParser(parse->parser, XML_FALSE);
}

}  // namespace

// Elements without noted attributes share one static empty object, so callers can read the fields
// without testing the index.
const Attributes& Outline::attributes_of(const Element& e) const {
    static const Attributes none;
    return e.attributes < 0 ? none : attributes[static_cast<std::size_t>(e.attributes)];
}

Outline outline_of(std::string_view packet) {
    // UTF-16 text of plain ASCII characters has a zero byte in each, and XML allows no NUL
    // character at all.
    if (packet.find('\0') != std::string_view::npos) throw BadPacket("the sidecar is not UTF-8 text");
    Parse parse;
    // The encoding named here overrides one the packet declares for itself.
    parse.parser = XML_ParserCreateNS("UTF-8", NAME_SEPARATOR);
    // Without triplets expat leaves out the prefix, and Name::spelled could not give the name as
    // the packet writes it.
    XML_SetReturnNSTriplet(parse.parser, 1);
    XML_SetUserData(parse.parser, &parse);
    XML_SetElementHandler(parse.parser, on_start, on_end);
    XML_SetCharacterDataHandler(parse.parser, on_text);
    XML_SetNamespaceDeclHandler(parse.parser, on_namespace_start, on_namespace_end);
    XML_SetStartDoctypeDeclHandler(parse.parser, on_doctype);
    const bool ok =
        XML_Parse(parse.parser, packet.data(), static_cast<int>(packet.size()), 1) == XML_STATUS_OK;
    // The message and line number are read from the parser, so this has to come before
    // XML_ParserFree.
    const std::string error = ok ? std::string()
                                 : std::string(XML_ErrorString(XML_GetErrorCode(parse.parser))) +
                                       " at line " + std::to_string(XML_GetCurrentLineNumber(parse.parser));
    XML_ParserFree(parse.parser);
    // Tested before `ok`, which is false here too, so that the message names the declaration
    // rather than an aborted parse.
    if (parse.doctype)
        throw BadPacket(
            "the sidecar has a document type declaration (<!DOCTYPE …>), whose entities could stand for "
            "any of its fields");
    if (!ok) throw BadPacket("the sidecar is not well-formed XML: " + error);
    return std::move(parse.outline);
}

}  // namespace velmora::xmp
