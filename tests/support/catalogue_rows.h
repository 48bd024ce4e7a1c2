// Catalogue rows written through the catalogue's own row writer, so tests
// and benchmarks can set up a catalogue without scanning photos.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/photo.h"

namespace SQLite {
class Database;
}

namespace velmora::test_support {

// One catalogue row as a test writes it. Only the path is required; the rest
// are small stand-ins that each test overrides where its case depends on
// them. A flat copy of Photo's fields because a designated list cannot name
// the members of a base; every member has an initializer, so the list may
// leave any of them out.
struct ImageRow {
    std::string path{};
    std::string name{};  // the path's file name when empty
    std::string ext = ".jpg";
    std::int64_t size_bytes = 1;
    int width = 2;
    int height = 3;
    std::string sha256 = "s";
    std::string dhash = "d";
    double blur_score = 1;
    double brightness = 0;
    double contrast = 0;
    double saturation = 0;
    double quality_score = 50;
    std::string category = "photo";
    Status review_status = Status::Selected;
    std::string tags{};
    int star_rating = 0;
    std::string exact_group{};
    std::string name_group{};
    std::string similar_group{};
};

// Inserts the rows in order, all or none, and returns their ids. Works inside
// a transaction the caller already opened on `conn`.
std::vector<std::int64_t> insert_rows(SQLite::Database& conn, const std::vector<ImageRow>& rows);

// The same on a connection of its own to the current catalogue.
std::vector<std::int64_t> insert_rows(const std::vector<ImageRow>& rows);

// Inserts rows whose verdict columns hold the texts of `statuses` as they
// stand, a verdict's key or any other text (as a catalogue edited by hand
// or by another program may hold it), all or none. Returns their ids.
std::vector<std::int64_t> insert_rows_with_status_texts(std::vector<ImageRow> rows,
                                                        const std::vector<std::string>& statuses);

}  // namespace velmora::test_support
