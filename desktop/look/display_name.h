// A file's name as the window shows it beside other text.
#pragma once

#include <QString>
#include <string_view>

namespace velmora::desktop {

// A name holding right-to-left letters or bidi controls would reorder the
// text around it: a U+202E reverses everything after it to the end of the
// line ("IMG\u202Egpj.exe: 无法读取" shows the reason backwards). Such a name
// is set apart as a first-strong isolate (U+2068 … U+2069), which draws as
// nothing and reorders nothing outside it, so the name still looks as the
// file manager shows it. A closing U+2069 of the name's own that has no
// opening one inside the name is left out (it would end the isolate early),
// and isolates the name leaves open are closed. Any other name is returned
// as it is.
QString display_name(std::string_view utf8);

}  // namespace velmora::desktop
