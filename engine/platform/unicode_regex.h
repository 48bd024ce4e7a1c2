// A compiled ICU regular expression over UTF-8 text, shareable between threads.
#pragma once

#include <unicode/uversion.h>

#include <memory>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

// One to three decimal digits of any script, the first not a zero: the number
// a saved copy gets ("photo_2"), never a camera's or phone's frame numbering
// ("IMG_0001", "DSC_1234", "IMG_20231005_120001").
#define VELMORA_COPY_NUMBER u"[\\p{Nd}--\\p{Nv=0}]\\p{Nd}{0,2}"

namespace velmora {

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

}  // namespace velmora
