/*
 * Lower-cases, trims, checks and escapes UTF-8 text with ICU. Case mapping goes through a UTF-16
 * UnicodeString and back, while the other work reads the bytes in place with ICU's UTF-8 macros,
 * which report an ill-formed sequence as a negative code point. Validation and escaping share one
 * walk over the text, so they agree on what is ill-formed.
 */
#include "platform/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace velmora::text {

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
        // Moves i past the character or the ill-formed bytes, so the loop advances each time and
        // [begin, i) covers exactly what was read.
        U8_NEXT(bytes, i, length, c);
        visit(begin, i, c);
    }
}

// The escapes a reader knows at sight; the other characters that are
// escaped become \xHH.
constexpr std::pair<UChar32, const char*> NAMED_ESCAPES[] = {
    {'\\', "\\\\"}, {'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"}};

// Characters a terminal acts on or draws as nothing: each would let a name
// pass for another or move the text around it.
bool unprintable(UChar32 c) {
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        default:
            return false;
    }
}

void append_hex_escape(std::string& out, unsigned char byte) {
    // The high half of the byte comes first: 0x1b gives "\x1b".
    constexpr char HEX[] = "0123456789abcdef";
    out += "\\x";
    out += HEX[byte >> 4];
    out += HEX[byte & 0xf];
}

}  // namespace

std::string unicode_lower(std::string_view utf8) {
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // The root locale keeps the result independent of the user's language; Turkish rules would
    // turn "I" into a dotless i.
    s.toLower(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::string trim(std::string_view utf8) {
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t n = static_cast<int32_t>(utf8.size());
    int32_t begin = 0;
    // begin moves only once a character is known to be white space, so the break leaves it on the
    // first one to keep. Ill-formed bytes count as text and stop the trimming.
    while (begin < n) {
        int32_t i = begin;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = i;
    }
    int32_t end = n;
    while (end > begin) {
        int32_t i = end;
        UChar32 c;
        // Steps back one character but not below begin, so text that is all white space ends as an
        // empty range.
        U8_PREV(p, begin, i, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = i;
    }
    return std::string(utf8.substr(begin, end - begin));
}

bool lower_less(std::string_view a, std::string_view b) { return unicode_lower(a) < unicode_lower(b); }

bool is_utf8(std::string_view bytes) {
    bool valid = true;
    for_each_code_point(bytes, [&](std::int32_t, std::int32_t, UChar32 c) { valid = valid && c >= 0; });
    return valid;
}

std::string terminal_safe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for_each_code_point(text, [&](std::int32_t begin, std::int32_t end, UChar32 c) {
        // Looked up before the printable test: the backslash is printable, yet must be doubled to
        // keep the escapes reversible. Other characters are escaped byte by byte, so U+202E
        // becomes "\xe2\x80\xae".
        const auto named = std::find_if(std::begin(NAMED_ESCAPES), std::end(NAMED_ESCAPES),
                                        [c](const auto& entry) { return entry.first == c; });
        if (named != std::end(NAMED_ESCAPES))
            out += named->second;
        else if (c >= 0 && !unprintable(c))
            out.append(text.substr(begin, end - begin));
        else
            for (std::int32_t i = begin; i < end; ++i)
                append_hex_escape(out, static_cast<unsigned char>(text[i]));
    });
    return out;
}

}  // namespace velmora::text
