/*
 * Wraps a name that could disturb the text beside it in an isolate and hands back any other name
 * untouched. The test reads whole code points; the rewriting then walks UTF-16 units with a count
 * of the isolates still open.
 */
#include "look/display_name.h"

#include <algorithm>

#include "look/qt_text.h"

namespace velmora::desktop {

namespace {

constexpr char16_t FIRST_STRONG_ISOLATE = 0x2068;
constexpr char16_t POP_DIRECTIONAL_ISOLATE = 0x2069;

bool reorders(char32_t c) {
    switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString display_name(std::string_view utf8) {
    const QString name = qs(utf8);
    // A right-to-left letter outside the BMP is two surrogates in UTF-16, and neither half carries
    // its direction.
    const QList<uint> code_points = name.toUcs4();
    if (std::none_of(code_points.begin(), code_points.end(), reorders)) return name;
    // The bidi controls are all in the BMP, so UTF-16 units serve here.
    QString out{QChar(FIRST_STRONG_ISOLATE)};
    qsizetype open = 0;
    for (const QChar c : name) {
        switch (c.direction()) {
            case QChar::DirLRI:
            case QChar::DirRLI:
            case QChar::DirFSI:
                ++open;
                break;
            case QChar::DirPDI:
                if (open == 0) continue;
                --open;
                break;
            default:
                break;
        }
        out += c;
    }
    // A name with one unclosed U+2067 ends in two closers, its own and the outer one.
    return out + QString(open + 1, QChar(POP_DIRECTIONAL_ISOLATE));
}

}  // namespace velmora::desktop
