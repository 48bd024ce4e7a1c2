// The language of the words the CLI writes out (the stats column, export
// folders, sidecar keywords): VELMORA_LANG, en or zh, Chinese unless it says
// English. Keys and JSON stay the same in both.
#pragma once

#include "domain/language.h"

namespace velmora::cli {

inline Language words_language() { return language_from_environment().value_or(Language::chinese); }

}  // namespace velmora::cli
