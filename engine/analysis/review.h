// The first verdict of an image (status, tags, stars) and its name category.
#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>

#include "analysis/image_record.h"

namespace velmora::analysis {

extern const std::array<std::string_view, 8> EMPTY_SCENE_WORDS;

struct Review {
    Status review_status = Status::Selected;
    std::set<std::string> tags;
    int star_rating = 1;
};

Review base_review(const std::string& name, const ImageMetrics& metrics, double quality_score);

// Tags in the order of TAGS (domain/tags.h) joined by ",".
std::string sorted_tags(const std::set<std::string>& tags);

// `ext` is the extension in the letter case of the name (with its dot).
std::string classify_name(const std::string& name, const std::string& ext);

}  // namespace velmora::analysis
