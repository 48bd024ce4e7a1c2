// Failures as the user reads them: a sentence in their language saying what went
// wrong, with the engine's own (technical) text kept beneath it.
#pragma once

#include <QString>
#include <string_view>

namespace velmora::desktop {

struct UserError {
    QString message;  // what happened, in the user's words
    QString detail;   // the technical text, as the engine gave it
};

// `fallback` is the sentence when the failure is of no kind known here.
UserError explain_error(std::string_view what, const QString& fallback);

}  // namespace velmora::desktop
