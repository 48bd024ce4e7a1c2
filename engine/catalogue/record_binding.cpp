/*
 * Binds a record's measured fields to consecutive statement parameters, moving the caller's
 * counter along so that further fields can follow.
 */
#include "catalogue/record_binding.h"

namespace velmora::scanner {

// With `column` at 3 on entry, width goes to parameter 4 and review_status to 14.
void bind_measures(SQLite::Statement& statement, int& column, const ImageRecord& r) {
    statement.bind(++column, r.width);
    statement.bind(++column, r.height);
    statement.bind(++column, r.sha256);
    statement.bind(++column, r.dhash);
    statement.bind(++column, r.blur_score);
    statement.bind(++column, r.brightness);
    statement.bind(++column, r.contrast);
    statement.bind(++column, r.saturation);
    statement.bind(++column, r.quality_score);
    statement.bind(++column, r.category);
    statement.bind(++column, r.review_status);
}

}  // namespace velmora::scanner
