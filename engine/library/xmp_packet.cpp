#include "library/xmp_packet.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <set>

#include "domain/status.h"
#include "library/xmp_outline.h"

namespace velmora::xmp {

namespace {

// A new sidecar: the packet wrapper and an empty description list, which
// the fields are then written into like any other packet's.
constexpr std::string_view EMPTY_PACKET =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>\n";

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

bool is_blank(std::string_view text) { return std::all_of(text.begin(), text.end(), is_space); }

// Where the run of white space that ends at `at` begins.
std::size_t space_before(std::string_view text, std::size_t at) {
    while (at > 0 && is_space(text[at - 1])) --at;
    return at;
}

// Where an attribute stands in a start tag's text: its name and its value
// between the quotes; npos when it is not there.
struct AttributeSpan {
    std::string_view name;
    std::size_t name_begin = std::string_view::npos, value_begin = std::string_view::npos,
                value_end = std::string_view::npos;
};

// Every attribute of a start tag, in order.
std::vector<AttributeSpan> attribute_spans(std::string_view tag) {
    std::vector<AttributeSpan> spans;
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
        spans.push_back({name, name_begin, at + 1, value_end});
        at = value_end + 1;
    }
    return spans;
}

AttributeSpan attribute_value(std::string_view tag, std::string_view spelled) {
    for (const AttributeSpan& span : attribute_spans(tag))
        if (span.name == spelled) return span;
    return {};
}

// One property holding a single value (xmp:Rating, xmp:Label, our note of
// the label), as an attribute of a description or an element in it.
struct Single {
    Kind kind;
    std::string Attributes::*attribute;
    std::string value;  // none: the property is taken out where `ours` says it is ours
    std::function<bool(std::string_view)> ours = {};
};

struct Edit {
    std::size_t begin, end;
    std::string text;
};

std::string apply(std::string_view packet, std::vector<Edit> edits) {
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
    std::string out;
    out.reserve(packet.size());
    std::size_t at = 0;
    for (const Edit& edit : edits) {
        if (edit.begin < at) throw std::logic_error("overlapping edits of an XMP packet");
        out.append(packet.substr(at, edit.begin - at));
        out += edit.text;
        at = edit.end;
    }
    out.append(packet.substr(at));
    return out;
}

// What goes before one more line at a level: the line break and
// indentation the packet already uses there, or, between elements on one
// line, what separates them there.
struct Layout {
    std::string unit;  // one level of indentation

    // The break that leads up to `at`: its last line break and the
    // indentation after it, or the spaces before it on the same line.
    static std::string before(std::string_view packet, std::size_t at) {
        const std::size_t from = space_before(packet, at);
        const std::string_view run = packet.substr(from, at - from);
        std::size_t line = run.rfind('\n');
        if (line == std::string_view::npos) return std::string(run);
        if (line > 0 && run[line - 1] == '\r') --line;
        return std::string(run.substr(line));
    }
    // One level further in; on one line, the same separator.
    std::string inside(const std::string& gap) const {
        return gap.find('\n') == std::string::npos ? gap : gap + unit;
    }
    // Between attributes of a start tag.
    std::string attribute(const std::string& gap) const {
        return gap.find('\n') == std::string::npos ? " " : gap + unit + unit;
    }

    // One level of indentation: that of the first indented element line,
    // a space when there is none.
    static Layout of(std::string_view packet) {
        for (std::size_t line = packet.find('\n'); line != std::string_view::npos;
             line = packet.find('\n', line + 1)) {
            std::size_t at = line + 1;
            while (at < packet.size() && (packet[at] == ' ' || packet[at] == '\t')) ++at;
            if (at > line + 1 && at < packet.size() && packet[at] == '<')
                return {std::string(packet.substr(line + 1, at - line - 1))};
        }
        return {" "};
    }
};

// One of our two keyword lists and how to tell our entries in it.
struct List {
    Kind kind;
    const std::vector<std::string>* values;
    const std::set<std::string>* ours;  // null: every "Velmora|…" entry
    bool found = false;                 // our entries went into one of its properties
};

bool is_our_path(const std::string& value) {
    return value == KEYWORD_ROOT || (value.starts_with(KEYWORD_ROOT) && value.size() > KEYWORD_ROOT.size() &&
                                     value[KEYWORD_ROOT.size()] == '|');
}

bool is_ours(const List& list, const std::string& value) {
    return list.ours ? list.ours->contains(value) : is_our_path(value);
}

// The keyword lists are sets to their readers (rdf:Bag), and editors sort
// them as they like: the same entries in another order are up to date.
bool same_entries(std::vector<std::string> found, std::vector<std::string> wanted) {
    std::sort(found.begin(), found.end());
    std::sort(wanted.begin(), wanted.end());
    return found == wanted;
}

class Editor {
public:
    Editor(std::string_view packet, Outline outline)
        : packet_(packet), outline_(std::move(outline)), layout_(Layout::of(packet)) {}

    std::string with(const Fields& fields) {
        const std::vector<Element>& elements = outline_.elements;
        std::vector<int> lists;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            check(static_cast<int>(i));
            if (elements[i].kind == Kind::Rdf) lists.push_back(static_cast<int>(i));
        }
        if (lists.empty()) throw BadPacket("the sidecar holds no XMP (no rdf:RDF element)");
        std::set<std::string> ours_flat(fields.keywords.begin(), fields.keywords.end());
        // A verdict is ours in either language, so a photo written in the
        // other one never keeps both words.
        for (Status s : STATUSES)
            for (Language language : {Language::chinese, Language::english})
                ours_flat.emplace(status_keyword(s, language));
        // Every earlier path of ours names a flat keyword of ours.
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (elements[i].kind == Kind::Paths)
                for (const std::string& path : values_of(static_cast<int>(i)))
                    if (is_our_path(path)) ours_flat.insert(path.substr(path.rfind('|') + 1));
        // Each list is edited alike, so a reader sees the same whichever it takes.
        for (int rdf : lists) {
            List keywords{Kind::Keywords, &fields.keywords, &ours_flat};
            List paths{Kind::Paths, &fields.paths, nullptr};
            const bool rated =
                set_single(rdf, {Kind::Rating, &Attributes::rating, std::to_string(fields.rating)});
            // A label is ours where our note says we wrote it: one the user
            // set or changed since in an editor stays when the photo has none.
            const std::string noted = value_of(rdf, Kind::OwnLabel, &Attributes::own_label);
            // The description an earlier write added for the label alone goes with it.
            if (fields.label.empty())
                for (int d : children(rdf, Kind::Description))
                    if (holds_only_our_label(d, noted)) {
                        remove(at(d));
                        gone_.insert(d);
                    }
            const bool labelled = set_single(rdf, {Kind::Label, &Attributes::label, fields.label,
                                                   [&](std::string_view text) { return text == noted; }});
            const bool label_noted = set_single(rdf, {Kind::OwnLabel, &Attributes::own_label, fields.label,
                                                      [](std::string_view) { return true; }});
            update(rdf, keywords);
            update(rdf, paths);
            add_missing(rdf, fields, {rated, labelled, label_noted}, keywords, paths);
        }
        return apply(packet_, std::move(edits_));
    }

private:
    const Element& at(int i) const { return outline_.elements[static_cast<std::size_t>(i)]; }
    const Attributes& attributes(const Element& e) const { return outline_.attributes_of(e); }

    std::vector<int> children(int parent, Kind kind) const {
        std::vector<int> out;
        for (int c = at(parent).first_child; c >= 0; c = at(c).next_sibling)
            if (at(c).kind == kind) out.push_back(c);
        return out;
    }

    int container_of(int property) const {
        const std::vector<int> found = children(property, Kind::Container);
        return found.empty() ? -1 : found.front();
    }

    // The element's name as the packet spells it.
    std::string spelled(const Element& e) const {
        std::size_t end = e.start_begin + 1;
        while (end < e.start_end && !is_space(packet_[end]) && packet_[end] != '/' && packet_[end] != '>')
            ++end;
        return std::string(packet_.substr(e.start_begin + 1, end - e.start_begin - 1));
    }

    // Our fields in a form we would have to guess at are not edited.
    void check(int i) const {
        const Element& e = at(i);
        const Attributes& noted = attributes(e);
        if (!noted.list.empty())
            throw BadPacket("the sidecar holds " + noted.list +
                            " as an attribute instead of a list of keywords");
        const bool single = e.kind == Kind::Rating || e.kind == Kind::Label || e.kind == Kind::OwnLabel;
        if (!single && e.kind != Kind::Keywords && e.kind != Kind::Paths) return;
        const std::string what = e.kind == Kind::Rating ? "a number"
                                 : single               ? "a word"
                                                        : "a list of keywords";
        if (!noted.odd.empty())
            throw BadPacket("the sidecar's " + spelled(e) + " carries " + noted.odd + " instead of " + what);
        if ((single || container_of(i) < 0) && !children(i, Kind::Other).empty())
            throw BadPacket("the sidecar's " + spelled(e) + " holds a structure instead of " + what);
    }

    // The entries of a keyword property: its list's items, or its one value.
    std::vector<std::string> values_of(int property) const {
        const int c = container_of(property);
        if (c < 0)
            return is_blank(at(property).text) ? std::vector<std::string>{} : std::vector{at(property).text};
        std::vector<std::string> out;
        for (int li : children(c, Kind::Item)) out.push_back(at(li).text);
        return out;
    }

    void remove(const Element& e) { edits_.push_back({space_before(packet_, e.start_begin), e.end_end, {}}); }

    // Puts `inside` at the end of `e`'s content; `gap` is the break before
    // e's own start tag, which its end tag then gets when it would otherwise
    // follow the new text on one line.
    void append_inside(const Element& e, const std::string& inside, const std::string& gap) {
        const std::size_t at = e.self_closed() ? e.start_end : space_before(packet_, e.end_begin);
        const bool closed_apart =
            !e.self_closed() && packet_.substr(at, e.end_begin - at).find('\n') != std::string_view::npos;
        const std::string close = closed_apart || gap.find('\n') == std::string::npos ? std::string() : gap;
        if (!e.self_closed()) {
            edits_.push_back({at, at, inside + close});
            return;
        }
        // <a/> opens to hold it.
        const std::string_view tag = packet_.substr(e.start_begin, e.start_end - e.start_begin);
        edits_.push_back({e.start_begin, e.start_end,
                          std::string(tag.substr(0, space_before(tag, tag.size() - 2))) + ">" + inside +
                              close + "</" + spelled(e) + ">"});
    }

    static std::string items(const std::string& gap, const std::string& li,
                             const std::vector<std::string>& values) {
        std::string out;
        for (const std::string& v : values) out += gap + "<" + li + ">" + escaped(v) + "</" + li + ">";
        return out;
    }

    // A list of `values` under one of our properties, written anew.
    std::string bag(const std::string& gap, bool rdf_bound, const std::string& first_item,
                    const std::vector<std::string>& values) const {
        const std::string inner = layout_.inside(gap);
        std::string out = gap + "<rdf:Bag" +
                          (rdf_bound ? std::string() : " xmlns:rdf=\"" + std::string(RDF_NS) + "\"") + ">";
        if (!first_item.empty()) out += inner + "<rdf:li>" + first_item + "</rdf:li>";
        return out + items(inner, "rdf:li", values) + gap + "</rdf:Bag>";
    }

    // The first value of a single-valued property in the list; "" when it has none.
    std::string value_of(int rdf, Kind kind, std::string Attributes::*attribute) const {
        for (int d : children(rdf, Kind::Description)) {
            const Element& description = at(d);
            if (const std::string& name = attributes(description).*attribute; !name.empty()) {
                const std::string_view tag =
                    packet_.substr(description.start_begin, description.start_end - description.start_begin);
                const AttributeSpan span = attribute_value(tag, name);
                if (span.value_begin != std::string_view::npos)
                    return std::string(tag.substr(span.value_begin, span.value_end - span.value_begin));
            }
            for (int p : children(d, kind)) return at(p).text;
        }
        return {};
    }

    // Whether description `d` holds nothing but a label of ours and our note
    // of it, as attributes.
    bool holds_only_our_label(int d, const std::string& noted) const {
        const Element& e = at(d);
        const Attributes& noted_here = attributes(e);
        if (noted_here.own_label.empty() || e.first_child >= 0 ||
            (!e.self_closed() && !is_blank(packet_.substr(e.start_end, e.end_begin - e.start_end))))
            return false;
        for (const AttributeSpan& span :
             attribute_spans(packet_.substr(e.start_begin, e.start_end - e.start_begin))) {
            const std::string_view value =
                packet_.substr(e.start_begin + span.value_begin, span.value_end - span.value_begin);
            const bool ours = span.name == "xmlns" || span.name.starts_with("xmlns:") ||
                              span.name.ends_with(":about") || span.name == noted_here.own_label ||
                              (span.name == noted_here.label && value == noted);
            if (!ours) return false;
        }
        return true;
    }

    // A single value, as an attribute or an element, wherever it stands: set
    // to the new one, or, with none, taken out where it is ours. Whether the
    // list has the property at all.
    bool set_single(int rdf, const Single& single) {
        const std::string value = escaped(single.value);
        bool found = false;
        for (int d : children(rdf, Kind::Description)) {
            if (gone_.contains(d)) continue;
            const Element& description = at(d);
            const std::string& attribute = attributes(description).*single.attribute;
            if (!attribute.empty()) {
                const std::string_view tag =
                    packet_.substr(description.start_begin, description.start_end - description.start_begin);
                const AttributeSpan span = attribute_value(tag, attribute);
                if (span.value_begin != std::string_view::npos) {
                    found = true;
                    const std::size_t begin = description.start_begin;
                    if (!value.empty())
                        edits_.push_back({begin + span.value_begin, begin + span.value_end, value});
                    else if (single.ours(tag.substr(span.value_begin, span.value_end - span.value_begin)))
                        edits_.push_back(
                            {begin + space_before(tag, span.name_begin), begin + span.value_end + 1, {}});
                }
            }
            for (int p : children(d, single.kind)) {
                const Element& property = at(p);
                found = true;
                if (value.empty()) {
                    if (single.ours(property.text)) remove(property);
                } else if (property.text != single.value) {
                    if (property.self_closed())
                        append_inside(property, value, {});
                    else
                        edits_.push_back({property.start_end, property.end_begin, value});
                }
            }
        }
        return found;
    }

    // Our earlier entries out, the new ones in at the end of the first
    // list; a list that holds just ours already, in any order, is left as it is.
    void update(int rdf, List& list) {
        for (int d : children(rdf, Kind::Description))
            for (int p : children(d, list.kind)) {
                const int c = container_of(p);
                if (c < 0) {
                    update_value(p, list);
                    continue;
                }
                const std::vector<int> entries = children(c, Kind::Item);
                std::vector<int> ours;
                std::vector<std::string> ours_text;
                for (int li : entries)
                    if (is_ours(list, at(li).text)) {
                        ours.push_back(li);
                        ours_text.push_back(at(li).text);
                    }
                const bool first = !list.found;
                list.found = true;
                if (first && same_entries(ours_text, *list.values)) continue;
                for (int li : ours) remove(at(li));
                if (!first || list.values->empty()) continue;
                const Element& container = at(c);
                const std::string own = Layout::before(packet_, container.start_begin);
                const std::string gap = entries.empty()
                                            ? layout_.inside(own)
                                            : Layout::before(packet_, at(entries.front()).start_begin);
                const std::string name = spelled(container);
                const std::size_t colon = name.find(':');
                const std::string li =
                    (colon == std::string::npos ? std::string() : name.substr(0, colon + 1)) + "li";
                append_inside(container, items(gap, li, *list.values), own);
            }
    }

    // A property with one value rather than a list: a value of someone
    // else's stays, as the first item of the list ours then go into.
    void update_value(int p, List& list) {
        const Element& property = at(p);
        const bool kept = !is_blank(property.text) && !is_ours(list, property.text);
        const bool first = !list.found;
        list.found = true;
        if (!first || list.values->empty()) {
            if (!kept && !is_blank(property.text)) remove(property);
            return;
        }
        const std::string own = Layout::before(packet_, property.start_begin);
        if (is_blank(property.text)) {
            append_inside(property, bag(layout_.inside(own), property.rdf_bound, {}, *list.values), own);
            return;
        }
        // Someone else's value moves into the list as it is written, escapes
        // and all; an earlier one of ours gives way.
        const std::string value =
            kept ? std::string(packet_.substr(property.start_end, property.end_begin - property.start_end))
                 : std::string();
        edits_.push_back({property.start_end, property.end_begin,
                          bag(layout_.inside(own), property.rdf_bound, value, *list.values) + own});
    }

    // What no description of the list held yet goes into a description of its own.
    // Which single values the list already has.
    struct Found {
        bool rating, label, own_label;
    };

    void add_missing(int rdf, const Fields& fields, Found found, const List& keywords, const List& paths) {
        const bool rated = found.rating;
        const bool add_label = !found.label && !fields.label.empty();
        const bool add_note = !found.own_label && !fields.label.empty();
        const bool add_keywords = !keywords.found && !keywords.values->empty();
        const bool add_paths = !paths.found && !paths.values->empty();
        if (rated && !add_label && !add_note && !add_keywords && !add_paths) return;
        const Element& list = at(rdf);
        const std::vector<int> others = children(rdf, Kind::Description);
        const std::string own = Layout::before(packet_, list.start_begin);
        const std::string gap =
            others.empty() ? layout_.inside(own) : Layout::before(packet_, at(others.front()).start_begin);
        const std::string attribute = layout_.attribute(gap);
        const std::string about = others.empty() ? std::string() : attributes(at(others.front())).about;
        std::string text = gap + "<rdf:Description rdf:about=\"" + escaped(about) + "\"";
        const auto declare = [&](std::string_view prefix, std::string_view ns) {
            text += attribute + "xmlns:" + std::string(prefix) + "=\"" + std::string(ns) + "\"";
        };
        // Our prefixes are declared here, so whatever the packet binds them to elsewhere does not matter.
        if (!list.rdf_bound) declare("rdf", RDF_NS);
        if (!rated || add_label) declare("xmp", XMP_NS);
        if (add_note) declare("velmora", OWN_NS);
        if (add_keywords) declare("dc", DC_NS);
        if (add_paths) declare("lr", LR_NS);
        if (!rated) text += attribute + "xmp:Rating=\"" + std::to_string(fields.rating) + "\"";
        if (add_label) text += attribute + "xmp:Label=\"" + escaped(fields.label) + "\"";
        if (add_note) text += attribute + "velmora:Label=\"" + escaped(fields.label) + "\"";
        if (!add_keywords && !add_paths) {
            text += "/>";
        } else {
            text += ">";
            const std::string property_gap = layout_.inside(gap);
            const auto property = [&](std::string_view name, const std::vector<std::string>& values) {
                text += property_gap + "<" + std::string(name) + ">" +
                        bag(layout_.inside(property_gap), true, {}, values) + property_gap + "</" +
                        std::string(name) + ">";
            };
            if (add_keywords) property("dc:subject", *keywords.values);
            if (add_paths) property("lr:hierarchicalSubject", *paths.values);
            text += gap + "</rdf:Description>";
        }
        append_inside(list, text, own);
    }

    std::string_view packet_;
    Outline outline_;
    Layout layout_;
    std::vector<Edit> edits_;
    std::set<int> gone_;  // descriptions taken out whole
};

}  // namespace

std::string_view label_word(Label label) {
    // In the order of the enumeration.
    constexpr std::string_view WORDS[] = {"", "Red", "Yellow", "Green", "Blue"};
    static_assert(std::size(WORDS) == std::size(LABEL_KEYS));
    return WORDS[static_cast<std::size_t>(label)];
}

std::string with_fields(std::string_view packet, const Fields& fields) {
    if (packet.empty()) packet = EMPTY_PACKET;
    return Editor(packet, outline_of(packet)).with(fields);
}

}  // namespace velmora::xmp
