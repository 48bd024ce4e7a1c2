// The analysis result of one image file.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace velmora::scanner {

// Four measurements on the 512 sample, each rounded to 2 decimals.
struct ImageMetrics {
    double brightness = 0;
    double contrast = 0;
    double saturation = 0;
    double blur_score = 0;
};

// One successfully analysed file. Every field but the thumbnail's
// (`_thumb`, `thumb_width`, `thumb_height`) becomes the catalogue column of
// the same name; `tags` is stored as one text in tag order.
struct ImageRecord {
    std::string path;
    std::string name;
    std::string ext;
    std::int64_t size_bytes = 0;
    int width = 0;
    int height = 0;
    std::string sha256;
    std::string dhash;
    double blur_score = 0;
    double brightness = 0;
    double contrast = 0;
    double saturation = 0;
    double quality_score = 0;
    std::string category;
    std::string review_status;
    std::set<std::string> tags;
    int star_rating = 0;
    std::vector<unsigned char> _thumb;  // thumbnail JPEG, never a column
    int thumb_width = 0;
    int thumb_height = 0;
};

}  // namespace velmora::scanner
