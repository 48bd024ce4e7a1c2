// How far the reduced RAW develop that the scan uses moves a photo's verdict,
// stars and measures from those of the full develop: for every RAW file in
// FOLDER, both develops are measured as the scan measures a photo, and the
// photos whose verdict and stars agree are counted.
//   raw_agreement FOLDER
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/decode.h"
#include "analysis/extensions.h"
#include "analysis/metrics.h"
#include "analysis/resample.h"
#include "analysis/review.h"

namespace fs = std::filesystem;
using namespace velmora::analysis;

namespace {

struct Measured {
    ImageMetrics metrics;
    double score = 0;
    Review review;
};

// As the scan measures a photo: its sample made from the decoded rows.
Measured measure(const fs::path& path, int needed_side) {
    SourceImage source(path, needed_side);
    const Size size = fit_size(source.photo_width(), source.photo_height(), SAMPLE_BOX, SAMPLE_BOX);
    RowResizer sampler(source.width(), source.height(), 3, size.width, size.height);
    source.read_rows(
        [&](int y, const std::uint8_t* row, std::size_t readable) { sampler.add_row(y, row, readable); });
    Measured out;
    out.metrics = sample_metrics(sampler.finish());
    out.score = quality_score(source.photo_width(), source.photo_height(), out.metrics);
    out.review = base_review(path.filename().string(), out.metrics, out.score);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(argv[1]))
        if (is_raw_ext(lower_ext(entry.path().filename().string()))) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    // In each measure's own units, as the catalogue stores it.
    const char* names[] = {"sharpness", "brightness", "contrast", "saturation", "score"};
    double largest[5] = {}, total[5] = {};
    int agree = 0;
    std::printf("%-28s %-22s %-22s\n", "file", "full develop", "scan's develop");
    for (const fs::path& file : files) {
        const Measured full = measure(file, 0), quick = measure(file, SAMPLE_BOX);
        const double a[5] = {full.metrics.blur_score, full.metrics.brightness, full.metrics.contrast,
                             full.metrics.saturation, full.score};
        const double b[5] = {quick.metrics.blur_score, quick.metrics.brightness, quick.metrics.contrast,
                             quick.metrics.saturation, quick.score};
        for (int i = 0; i < 5; ++i) {
            const double difference = std::abs(a[i] - b[i]);
            largest[i] = std::max(largest[i], difference);
            total[i] += difference;
        }
        const bool same = full.review.review_status == quick.review.review_status &&
                          full.review.star_rating == quick.review.star_rating;
        agree += same;
        std::printf("%-28s %-12s %d stars    %-12s %d stars %s\n", file.filename().c_str(),
                    std::string(status_key(full.review.review_status)).c_str(), full.review.star_rating,
                    std::string(status_key(quick.review.review_status)).c_str(), quick.review.star_rating,
                    same ? "" : "  <- differs");
    }
    std::printf("\nverdict and stars agree on %d of %zu photos (%.1f %%)\n", agree, files.size(),
                files.empty() ? 0.0 : 100.0 * agree / files.size());
    for (int i = 0; i < 5; ++i)
        std::printf("%-11s difference: mean %.2f, largest %.2f\n", names[i],
                    files.empty() ? 0.0 : total[i] / files.size(), largest[i]);
    return 0;
}
