#include "library/xmp_packet.h"

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <set>

#include "domain/status.h"

namespace velmora::xmp {

namespace {

constexpr std::string_view RDF_NS = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view XMP_NS = "http://ns.adobe.com/xap/1.0/";
constexpr std::string_view DC_NS = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view LR_NS = "http://ns.adobe.com/lightroom/1.0/";

// A new sidecar: the packet wrapper and an empty description list, which
// the fields are then written into like any other packet's.
constexpr std::string_view EMPTY_PACKET =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>\n";

// Expat hands names as "uri|local|prefix" with this in place of "|".
constexpr char NAME_SEPARATOR = '\x01';

struct Name {
    std::string uri, local, prefix;

    bool is(std::string_view ns, std::string_view name) const { return uri == ns && local == name; }
    std::string qualified(std::string_view name) const {
        return prefix.empty() ? std::string(name) : prefix + ":" + std::string(name);
    }
};

Name name_of(const char* text) {
    const std::string s = text;
    const std::size_t first = s.find(NAME_SEPARATOR);
    if (first == std::string::npos) return {{}, s, {}};
    const std::size_t second = s.find(NAME_SEPARATOR, first + 1);
    if (second == std::string::npos) return {s.substr(0, first), s.substr(first + 1), {}};
    return {s.substr(0, first), s.substr(first + 1, second - first - 1), s.substr(second + 1)};
}

struct Attribute {
    Name name;
    std::string value;
};

// One element of the packet and where its tags stand in the text.
struct Element {
    Name name;
    std::vector<Attribute> attributes;
    int parent = -1;
    std::size_t start_begin = 0, start_end = 0;  // the start tag
    std::size_t end_begin = 0, end_end = 0;      // the end tag; empty for <a/>
    std::string text;                            // character data directly inside
    bool self_closed() const { return end_begin == end_end; }
};

struct Parse {
    std::vector<Element> elements;
    std::vector<int> open;
    XML_Parser parser = nullptr;
};

void on_start(void* data, const char* name, const char** attributes) {
    auto* parse = static_cast<Parse*>(data);
    Element e;
    e.name = name_of(name);
    for (const char** a = attributes; *a; a += 2) e.attributes.push_back({name_of(a[0]), a[1]});
    e.parent = parse->open.empty() ? -1 : parse->open.back();
    e.start_begin = static_cast<std::size_t>(XML_GetCurrentByteIndex(parse->parser));
    e.start_end = e.start_begin + static_cast<std::size_t>(XML_GetCurrentByteCount(parse->parser));
    parse->open.push_back(static_cast<int>(parse->elements.size()));
    parse->elements.push_back(std::move(e));
}

void on_end(void* data, const char*) {
    auto* parse = static_cast<Parse*>(data);
    Element& e = parse->elements[static_cast<std::size_t>(parse->open.back())];
    parse->open.pop_back();
    const auto count = static_cast<std::size_t>(XML_GetCurrentByteCount(parse->parser));
    // An empty-element tag reports its end with no text of its own.
    e.end_begin = count == 0 ? e.start_end : static_cast<std::size_t>(XML_GetCurrentByteIndex(parse->parser));
    e.end_end = e.end_begin + count;
}

void on_text(void* data, const char* text, int size) {
    auto* parse = static_cast<Parse*>(data);
    if (!parse->open.empty())
        parse->elements[static_cast<std::size_t>(parse->open.back())].text.append(
            text, static_cast<std::size_t>(size));
}

std::vector<Element> parse_packet(std::string_view packet) {
    if (packet.find('\0') != std::string_view::npos) throw BadPacket("the sidecar is not UTF-8 text");
    Parse parse;
    parse.parser = XML_ParserCreateNS("UTF-8", NAME_SEPARATOR);
    XML_SetReturnNSTriplet(parse.parser, 1);
    XML_SetUserData(parse.parser, &parse);
    XML_SetElementHandler(parse.parser, on_start, on_end);
    XML_SetCharacterDataHandler(parse.parser, on_text);
    const bool ok =
        XML_Parse(parse.parser, packet.data(), static_cast<int>(packet.size()), 1) == XML_STATUS_OK;
    const std::string error = ok ? std::string()
                                 : std::string(XML_ErrorString(XML_GetErrorCode(parse.parser))) +
                                       " at line " + std::to_string(XML_GetCurrentLineNumber(parse.parser));
    XML_ParserFree(parse.parser);
    if (!ok) throw BadPacket("the sidecar is not well-formed XML: " + error);
    return std::move(parse.elements);
}

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the run of white space that ends at `at` begins.
std::size_t space_before(std::string_view text, std::size_t at) {
    while (at > 0 && is_space(text[at - 1])) --at;
    return at;
}

// The indentation of the line `at` begins, when only spaces precede it there.
std::string indent_at(std::string_view text, std::size_t at) {
    std::size_t from = at;
    while (from > 0 && (text[from - 1] == ' ' || text[from - 1] == '\t')) --from;
    if (from > 0 && text[from - 1] != '\n') return {};
    return std::string(text.substr(from, at - from));
}

// Where the value of attribute `qualified` stands in a start tag's text,
// or npos.
std::pair<std::size_t, std::size_t> attribute_value(std::string_view tag, std::string_view qualified) {
    std::size_t at = 1;
    while (at < tag.size() && !is_space(tag[at]) && tag[at] != '>' && tag[at] != '/') ++at;
    while (at < tag.size()) {
        while (at < tag.size() && is_space(tag[at])) ++at;
        const std::size_t name_begin = at;
        while (at < tag.size() && !is_space(tag[at]) && tag[at] != '=' && tag[at] != '>' && tag[at] != '/')
            ++at;
        const std::string_view name = tag.substr(name_begin, at - name_begin);
        while (at < tag.size() && is_space(tag[at])) ++at;
        if (name.empty() || at >= tag.size() || tag[at] != '=') break;
        ++at;
        while (at < tag.size() && is_space(tag[at])) ++at;
        if (at >= tag.size()) break;
        const char quote = tag[at];
        const std::size_t value_end = tag.find(quote, at + 1);
        if (value_end == std::string_view::npos) break;
        if (name == qualified) return {at + 1, value_end};
        at = value_end + 1;
    }
    return {std::string_view::npos, std::string_view::npos};
}

struct Edit {
    std::size_t begin, end;
    std::string text;
};

std::string apply(std::string_view packet, std::vector<Edit> edits) {
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::string out;
    std::size_t at = 0;
    for (const Edit& edit : edits) {
        out.append(packet.substr(at, edit.begin - at));
        out += edit.text;
        at = edit.end;
    }
    out.append(packet.substr(at));
    return out;
}

// One of our two keyword lists and how to tell our entries in it.
struct List {
    std::string_view ns, local;
    const std::vector<std::string>* values;
    const std::set<std::string>* ours;  // null: every "Velmora|…" entry
    bool found = false;
};

bool is_ours(const List& list, const std::string& value) {
    if (list.ours) return list.ours->contains(value);
    return value == KEYWORD_ROOT || (value.starts_with(KEYWORD_ROOT) && value.size() > KEYWORD_ROOT.size() &&
                                     value[KEYWORD_ROOT.size()] == '|');
}

std::string item(const Name& container, const std::string& indent, const std::string& value) {
    return "\n" + indent + "<" + container.qualified("li") + ">" + escaped(value) + "</" +
           container.qualified("li") + ">";
}

class Editor {
public:
    Editor(std::string_view packet, std::vector<Element> elements)
        : packet_(packet), elements_(std::move(elements)) {}

    std::string with(const Fields& fields) {
        const int rdf = find_rdf();
        std::set<std::string> ours_flat(fields.keywords.begin(), fields.keywords.end());
        for (Status s : STATUSES) ours_flat.emplace(status_word(s));
        List paths{LR_NS, "hierarchicalSubject", &fields.paths, nullptr};
        // Every earlier path of ours names a flat keyword of ours.
        for_each_property(rdf, paths, [&](int, int, const Element& li) {
            if (is_ours(paths, li.text)) ours_flat.insert(li.text.substr(li.text.rfind('|') + 1));
        });
        List keywords{DC_NS, "subject", &fields.keywords, &ours_flat};
        bool rated = set_rating(rdf, fields.rating);
        update(rdf, keywords);
        update(rdf, paths);
        add_missing(rdf, fields.rating, rated, keywords, paths);
        return apply(packet_, std::move(edits_));
    }

private:
    const Element& at(int i) const { return elements_[static_cast<std::size_t>(i)]; }

    int find_rdf() const {
        for (std::size_t i = 0; i < elements_.size(); ++i)
            if (elements_[i].name.is(RDF_NS, "RDF")) return static_cast<int>(i);
        throw BadPacket("the sidecar holds no XMP (no rdf:RDF element)");
    }

    std::vector<int> children(int parent) const {
        std::vector<int> out;
        for (std::size_t i = 0; i < elements_.size(); ++i)
            if (elements_[i].parent == parent) out.push_back(static_cast<int>(i));
        return out;
    }

    std::vector<int> descriptions(int rdf) const {
        std::vector<int> out;
        for (int i : children(rdf))
            if (at(i).name.is(RDF_NS, "Description")) out.push_back(i);
        return out;
    }

    // The rating, as an attribute or an element, wherever it stands.
    bool set_rating(int rdf, int rating) {
        const std::string value = std::to_string(rating);
        bool found = false;
        for (int d : descriptions(rdf)) {
            const Element& description = at(d);
            for (const Attribute& a : description.attributes) {
                if (!a.name.is(XMP_NS, "Rating")) continue;
                const std::string_view tag =
                    packet_.substr(description.start_begin, description.start_end - description.start_begin);
                const auto [begin, end] = attribute_value(tag, a.name.qualified("Rating"));
                if (begin == std::string_view::npos) continue;
                edits_.push_back({description.start_begin + begin, description.start_begin + end, value});
                found = true;
            }
            for (int p : children(d)) {
                const Element& property = at(p);
                if (!property.name.is(XMP_NS, "Rating")) continue;
                const std::string tag = property.name.qualified("Rating");
                if (property.self_closed())
                    edits_.push_back(
                        {property.start_begin, property.end_end, "<" + tag + ">" + value + "</" + tag + ">"});
                else
                    edits_.push_back({property.start_end, property.end_begin, value});
                found = true;
            }
        }
        return found;
    }

    // Calls `f(property, container, item)` for every item of the list.
    template <typename F>
    void for_each_property(int rdf, const List& list, F&& f) const {
        for (int d : descriptions(rdf))
            for (int p : children(d)) {
                if (!at(p).name.is(list.ns, list.local)) continue;
                for (int c : children(p))
                    for (int li : children(c))
                        if (at(li).name.is(RDF_NS, "li")) f(p, c, at(li));
            }
    }

    int container_of(int property) const {
        for (int c : children(property)) {
            const Name& n = at(c).name;
            if (n.is(RDF_NS, "Bag") || n.is(RDF_NS, "Seq") || n.is(RDF_NS, "Alt")) return c;
        }
        return -1;
    }

    // Our earlier entries out, the new ones in, at the end of the first list;
    // a property with no list is taken out and written anew.
    void update(int rdf, List& list) {
        for (int d : descriptions(rdf))
            for (int p : children(d)) {
                const Element& property = at(p);
                if (!property.name.is(list.ns, list.local)) continue;
                const int c = container_of(p);
                if (c < 0) {
                    edits_.push_back({space_before(packet_, property.start_begin), property.end_end, {}});
                    continue;
                }
                std::string indent = indent_at(packet_, at(c).start_begin) + " ";
                bool first_item = true;
                for (int li : children(c)) {
                    const Element& entry = at(li);
                    if (!entry.name.is(RDF_NS, "li")) continue;
                    if (first_item) indent = indent_at(packet_, entry.start_begin);
                    first_item = false;
                    if (is_ours(list, entry.text))
                        edits_.push_back({space_before(packet_, entry.start_begin), entry.end_end, {}});
                }
                if (list.found) continue;
                list.found = true;
                insert_items(at(c), indent, *list.values);
            }
    }

    void insert_items(const Element& container, const std::string& indent,
                      const std::vector<std::string>& values) {
        std::string items;
        for (const std::string& v : values) items += item(container.name, indent, v);
        if (!container.self_closed()) {
            const std::size_t at = space_before(packet_, container.end_begin);
            edits_.push_back({at, at, items});
            return;
        }
        // <rdf:Bag/> opens to hold them.
        const std::string_view tag =
            packet_.substr(container.start_begin, container.start_end - container.start_begin);
        const std::string opened(tag.substr(0, space_before(tag, tag.size() - 2)));
        edits_.push_back({container.start_begin, container.start_end,
                          opened + ">" + items + "\n" + indent_at(packet_, container.start_begin) + "</" +
                              container.name.qualified(container.name.local) + ">"});
    }

    // What no description held yet goes into a description of its own.
    void add_missing(int rdf, int rating, bool rated, const List& keywords, const List& paths) {
        const bool add_keywords = !keywords.found && !keywords.values->empty();
        const bool add_paths = !paths.found && !paths.values->empty();
        if (rated && !add_keywords && !add_paths) return;
        const Element& list = at(rdf);
        const std::vector<int> others = descriptions(rdf);
        const std::string outer = indent_at(packet_, list.start_begin);
        const std::string indent =
            others.empty() ? outer + " " : indent_at(packet_, at(others.front()).start_begin);
        std::string about;
        if (!others.empty())
            for (const Attribute& a : at(others.front()).attributes)
                if (a.name.is(RDF_NS, "about")) about = a.value;
        std::string text = "\n" + indent + "<rdf:Description rdf:about=\"" + escaped(about) + "\"";
        const auto declare = [&](std::string_view prefix, std::string_view ns) {
            text += "\n" + indent + "    xmlns:" + std::string(prefix) + "=\"" + std::string(ns) + "\"";
        };
        // Our prefixes are declared here, so whatever the packet binds them to elsewhere does not matter.
        if (list.name.prefix != "rdf") declare("rdf", RDF_NS);
        if (!rated) declare("xmp", XMP_NS);
        if (add_keywords) declare("dc", DC_NS);
        if (add_paths) declare("lr", LR_NS);
        if (!rated) text += "\n" + indent + "   xmp:Rating=\"" + std::to_string(rating) + "\"";
        if (!add_keywords && !add_paths) {
            text += "/>";
        } else {
            text += ">";
            const auto bag = [&](std::string_view property, const std::vector<std::string>& values) {
                text += "\n" + indent + " <" + std::string(property) + ">\n" + indent + "  <rdf:Bag>";
                for (const std::string& v : values) text += item(Name{{}, {}, "rdf"}, indent + "   ", v);
                text += "\n" + indent + "  </rdf:Bag>\n" + indent + " </" + std::string(property) + ">";
            };
            if (add_keywords) bag("dc:subject", *keywords.values);
            if (add_paths) bag("lr:hierarchicalSubject", *paths.values);
            text += "\n" + indent + "</rdf:Description>";
        }
        if (!list.self_closed()) {
            const std::size_t at = space_before(packet_, list.end_begin);
            edits_.push_back({at, at, text});
            return;
        }
        const std::string_view tag = packet_.substr(list.start_begin, list.start_end - list.start_begin);
        edits_.push_back({list.start_begin, list.start_end,
                          std::string(tag.substr(0, space_before(tag, tag.size() - 2))) + ">" + text + "\n" +
                              outer + "</" + list.name.qualified("RDF") + ">"});
    }

    std::string_view packet_;
    std::vector<Element> elements_;
    std::vector<Edit> edits_;
};

}  // namespace

std::string with_fields(std::string_view packet, const Fields& fields) {
    if (packet.empty()) packet = EMPTY_PACKET;
    return Editor(packet, parse_packet(packet)).with(fields);
}

}  // namespace velmora::xmp
