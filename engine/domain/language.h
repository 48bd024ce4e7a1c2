// The languages the program speaks: Chinese, the default, and English. The
// words it writes out (views, verdicts, tags) exist in both.
#pragma once

#include <cstdlib>
#include <optional>
#include <string_view>

namespace velmora {

enum class Language { chinese, english };

// The key of a language as VELMORA_LANG and the settings give it: "zh", "en".
inline std::string_view language_key(Language language) {
    return language == Language::english ? "en" : "zh";
}

// The language of a key; nothing for any other text.
inline std::optional<Language> language_from_key(std::string_view key) {
    if (key == "zh") return Language::chinese;
    if (key == "en") return Language::english;
    return std::nullopt;
}

// The language VELMORA_LANG names (for scripts and tests); nothing when it
// is unset or names none.
inline std::optional<Language> language_from_environment() {
    const char* chosen = std::getenv("VELMORA_LANG");
    return language_from_key(chosen ? chosen : "");
}

// A word the program writes out, in both languages.
struct Wording {
    std::string_view chinese;
    std::string_view english;

    std::string_view in(Language language) const { return language == Language::english ? english : chinese; }
};

}  // namespace velmora
