// The measured fields of a record as statement parameters, in the order
// both the catalogue and the analysis cache store them: width, height,
// sha256, dhash, blur_score, brightness, contrast, saturation,
// quality_score, category, review_status.
#pragma once

#include <SQLiteCpp/Statement.h>

#include "analysis/image_record.h"

namespace velmora::scanner {

// Binds those fields from parameter `column` + 1 on and leaves `column` at
// the last one bound.
void bind_measures(SQLite::Statement& statement, int& column, const ImageRecord& r);

}  // namespace velmora::scanner
