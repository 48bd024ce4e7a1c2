// Brightness, contrast, saturation and sharpness of an image, measured on its
// 512 sample, and the quality score that combines them with the resolution.
#pragma once

#include "analysis/image.h"
#include "analysis/image_record.h"

namespace velmora::analysis {

// The decimal with 2 places nearest to the exact double, ties to even (what
// "%.2f" formatting gives), read back as a double.
double round2(double value);

// The sharpness measure of a sample (the variance of its 3×3 find-edges
// image, rounded to 2 decimals) taken on one region of its grey: the
// region's pixels only, each with its true neighbours. (The whole sample's
// measure counts its outermost pixels' grey values, a share that would
// outweigh the edges of a region a hundred pixels across.)
double edge_sharpness(const Image& grey, int x, int y, int width, int height);

// Measures the image on its sample (make_sample), each value rounded to 2 decimals.
ImageMetrics image_metrics(const Image& image);

// The same measurements on a sample that is already made.
ImageMetrics sample_metrics(const Image& sample);

// Score from the full image's width and height and its rounded measurements;
// at least 1, rounded to 2 decimals.
double quality_score(int width, int height, const ImageMetrics& metrics);

}  // namespace velmora::analysis
