/*
 * Turns an image's name, measurements and quality score into a first verdict, and separately sorts
 * names into categories. base_review collects tags first, derives the status from those tags and
 * the score, and then the stars from score and status, so the three steps must stay in this order.
 * sorted_tags turns such a tag set into text, while classify_name works from the name and
 * extension alone.
 */
#include "analysis/review.h"

#include <algorithm>

#include "analysis/extensions.h"
#include "domain/tags.h"
#include "platform/text.h"
#include "platform/unicode_regex.h"

namespace velmora::analysis {

const std::array<std::string_view, 8> EMPTY_SCENE_WORDS = {"空镜", "环境",  "场布",  "布置",
                                                           "场景", "venue", "scene", "detail"};

namespace {

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

bool has(const std::set<std::string>& tags, const char* tag) { return tags.count(tag) != 0; }

// "(12)" anywhere, or "_12." (a copy number before the extension).
// ASCII parentheses only; digits are any Unicode decimal digit.
bool has_copy_number(const std::string& name) {
    static const UnicodeRegex pattern(u"\\(\\p{Nd}+\\)|_" VELMORA_COPY_NUMBER u"\\.");
    return pattern.search(name);
}

// The first match wins, so a high score barred by its status drops to a lower rung: 140 gives 5
// stars when Selected, 4 when Empty, 3 when Weak and 2 when Waste.
int stars_for(double score, Status status) {
    if (score >= 138 && status == Status::Selected) return 5;
    if (score >= 108 && (status == Status::Empty || status == Status::Selected)) return 4;
    if (score >= 78 && status != Status::Waste) return 3;
    if (score >= 48) return 2;
    return 1;
}

}  // namespace

Review base_review(const std::string& name, const ImageMetrics& m, double quality_score) {
    Review r;
    auto& tags = r.tags;

    // The Latin scene words are lower case, so the name is lowered to match them in any case; they
    // also match inside longer words, as in "Details".
    const std::string lowered = text::unicode_lower(name);
    if (std::any_of(EMPTY_SCENE_WORDS.begin(), EMPTY_SCENE_WORDS.end(),
                    [&](std::string_view w) { return contains(lowered, w); }))
        tags.insert("空镜");

    if (m.blur_score < 70)
        tags.insert("严重模糊");
    else if (m.blur_score < 150)
        tags.insert("模糊");

    if (m.brightness > 235 || (m.brightness > 222 && m.contrast < 22))
        tags.insert("过曝");
    else if (m.brightness < 38)
        tags.insert("欠曝");

    if (m.contrast < 12) tags.insert("低反差");
    if (m.saturation < 18) tags.insert("低饱和");

    // An Empty scene outranks every flaw. A badly exposed image that is otherwise sharp is Waste
    // at score 71 but Weak at 72. Low saturation is tagged without affecting the status.
    const bool exposure_flaw = has(tags, "过曝") || has(tags, "欠曝");
    if (has(tags, "空镜")) {
        r.review_status = Status::Empty;
    } else if (has(tags, "严重模糊") || (exposure_flaw && quality_score < 72)) {
        r.review_status = Status::Waste;
    } else if (has(tags, "模糊") || exposure_flaw || has(tags, "低反差")) {
        r.review_status = Status::Weak;
    } else {
        r.review_status = Status::Selected;
        tags.insert("推荐");
    }

    r.star_rating = stars_for(quality_score, r.review_status);
    return r;
}

std::string sorted_tags(const std::set<std::string>& tags) {
    std::string out;
    // Walking TAGS rather than the set fixes the order; a tag that TAGS lacks is left out.
    for (const Tag& tag : TAGS) {
        if (!tags.count(std::string(tag.word))) continue;
        if (!out.empty()) out += ',';
        out += tag.word;
    }
    return out;
}

std::string classify_name(const std::string& name, const std::string& ext) {
    // Name checks come before the extension, so "logo (2).png" is with_label, not copy_named or
    // png_asset.
    if (contains(name, "型号") || contains(text::unicode_lower(name), "logo")) return "with_label";
    if (contains(name, "详情") || contains(name, "大集合")) return "detail";
    if (contains(name, "拷贝") || contains(name, "副本") || has_copy_number(name)) return "copy_named";
    const std::string lower = text::unicode_lower(ext);
    if (is_raw_ext(lower)) return "raw_photo";
    if (lower == ".tif" || lower == ".tiff") return "tiff_photo";
    if (lower == ".bmp") return "legacy_format";
    if (lower == ".png") return "png_asset";
    return "photo";
}

}  // namespace velmora::analysis
