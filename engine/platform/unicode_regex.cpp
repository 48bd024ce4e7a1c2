/*
 * Compiles a pattern once and runs it over UTF-8 text, which is converted to ICU's UTF-16 strings
 * for each call. ICU reports errors through a status variable, and these are turned into
 * exceptions here: logic_error for a bad pattern, runtime_error for a failed match.
 */
#include "platform/unicode_regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace velmora {

namespace {

icu::UnicodeString from_utf8(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

void check(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

}  // namespace

UnicodeRegex::UnicodeRegex(std::u16string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse_error;
    pattern_.reset(icu::RegexPattern::compile(
        icu::UnicodeString(pattern.data(), static_cast<int32_t>(pattern.size())), 0, parse_error, status));
    if (U_FAILURE(status))
        throw std::logic_error(std::string("regular expression does not compile: ") + u_errorName(status));
}

// Defaulted here because the header only declares RegexPattern, and deleting it through unique_ptr
// needs the full type.
UnicodeRegex::~UnicodeRegex() = default;
UnicodeRegex::UnicodeRegex(UnicodeRegex&&) noexcept = default;
UnicodeRegex& UnicodeRegex::operator=(UnicodeRegex&&) noexcept = default;

// A RegexPattern is immutable once compiled; each call makes its own matcher.
bool UnicodeRegex::search(std::string_view utf8) const {
    // The matcher refers to this string without copying it, so it must be a named object that
    // outlives the matcher.
    const icu::UnicodeString input = from_utf8(utf8);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(input, status));
    check(status, "regex matcher");
    const bool found = matcher->find(status);
    // A search that failed also returns false; the status tells it from no match.
    check(status, "regex search");
    return found;
}

std::string UnicodeRegex::remove_all(std::string_view utf8) const {
    const icu::UnicodeString input = from_utf8(utf8);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(input, status));
    check(status, "regex matcher");
    const icu::UnicodeString replaced = matcher->replaceAll(icu::UnicodeString(), status);
    check(status, "regex replace");
    std::string out;
    replaced.toUTF8String(out);
    return out;
}

}  // namespace velmora
