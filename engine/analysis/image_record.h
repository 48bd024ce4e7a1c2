// The analysis result of one image file.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/photo.h"

namespace velmora::analysis {

// Four measurements on the 512 sample, each rounded to 2 decimals.
struct ImageMetrics {
    double brightness = 0;
    double contrast = 0;
    double saturation = 0;
    double blur_score = 0;
};

// One successfully analysed file: the catalogue row's file and measured
// fields, its first verdict, its tags as a set, its facts and its thumbnail
// (neither is a column of the row), and the marks a rescan puts back.
struct ImageRecord : PhotoFile, Measured {
    Status review_status = Status::Selected;
    std::set<std::string> tags;
    int star_rating = 0;
    PhotoFacts facts;
    // None when the faces were not looked for (switched off, or no model).
    std::optional<std::vector<Face>> faces;
    // Measured while the file is decoded; `soft` is set by the grouping.
    std::optional<Focus> focus;
    // The marks the user set by hand on this file, which its row shows over
    // the scan's; absent ones are the scan's.
    Marks hand;
    std::vector<unsigned char> _thumb;  // thumbnail JPEG
    int thumb_width = 0;
    int thumb_height = 0;
};

}  // namespace velmora::analysis
