// Catalogue rows written straight into the `images` table, so tests and
// benchmarks can set up a catalogue without scanning photos. Every column is
// written in this one place: a new column needs one change here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace velmora::test_support {

// One row of `images`. Only the path is required; the rest are small
// stand-ins that each test overrides where its case depends on them. Every
// member has an initializer, so a designated list may leave any of them out.
struct ImageRow {
    std::string path{};
    std::string name{};  // the path's file name when empty
    std::string ext = ".jpg";
    std::int64_t size_bytes = 1;
    std::int64_t width = 2;
    std::int64_t height = 3;
    std::string sha256 = "s";
    std::string dhash = "d";
    double blur_score = 1;
    double brightness = 0;
    double contrast = 0;
    double saturation = 0;
    double quality_score = 50;
    std::string category = "photo";
    std::string review_status = "selected";
    std::string tags{};
    std::int64_t star_rating = 0;
    std::string exact_group{};
    std::string name_group{};
    std::string similar_group{};
};

// Inserts the rows in order, all or none, and returns their ids. Works inside
// a transaction the caller already opened on `conn`.
std::vector<std::int64_t> insert_rows(SQLite::Database& conn, const std::vector<ImageRow>& rows);

// The same on a connection of its own to the current catalogue.
std::vector<std::int64_t> insert_rows(const std::vector<ImageRow>& rows);

}  // namespace velmora::test_support
