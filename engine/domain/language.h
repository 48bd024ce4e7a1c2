// The languages the program speaks: Chinese, the default, and English. The
// words it writes out (views, verdicts) exist in both.
#pragma once

namespace velmora {

enum class Language { chinese, english };

}  // namespace velmora
