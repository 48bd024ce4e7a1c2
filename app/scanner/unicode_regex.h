// A compiled ICU regular expression over UTF-8 text, shareable between threads.
#pragma once

#include <unicode/uversion.h>

#include <memory>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace velmora::scanner {

class UnicodeRegex {
public:
    // Throws std::logic_error when the pattern does not compile.
    explicit UnicodeRegex(std::u16string_view pattern);
    ~UnicodeRegex();
    UnicodeRegex(UnicodeRegex&&) noexcept;
    UnicodeRegex& operator=(UnicodeRegex&&) noexcept;

    // True when the pattern occurs anywhere in `utf8`.
    bool search(std::string_view utf8) const;

    // Every non-overlapping leftmost match replaced by nothing.
    std::string remove_all(std::string_view utf8) const;

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

}  // namespace velmora::scanner
