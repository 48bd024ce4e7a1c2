#include "analysis/focus.h"

#include <algorithm>
#include <cmath>

#include "platform/x86_dispatch.h"

namespace velmora::analysis {

namespace {

// Tiles along the long side, each at least MIN_TILE pixels across: large
// enough that the noise in one does not decide, small enough to stay on an
// eye or a petal. Measured on bursts, 16 kept a frame with heavy grain
// apart from its defocused copies where 24 or 32 tiles did not.
constexpr int TILES_ALONG = 16;
constexpr int MIN_TILE = 32;
// Every second row is measured, with its neighbours at full resolution:
// half the work, and the same ranking of frames.
constexpr int ROW_STEP = 2;
// Along each direction: the share of the tiles, with the most structure,
// that may be the sharpest; the share of the flattest whose energies are
// taken for the noise (the tile at that place from the bottom); and how many
// of the sharpest the detail is the mean of.
constexpr double CANDIDATE_SHARE = 0.1;
constexpr double NOISE_SHARE = 0.1;
constexpr std::size_t SHARPEST = 3;
// Pixels summed in 32 bits at a time: 510² × 4096 stays below 2³¹.
constexpr int CHUNK = 4096;

// Integer grey of one RGB row (BT.601 weights in 8 bits).
VELMORA_TARGET_CLONES("avx2", "default")
void grey_row(const std::uint8_t* rgb, int width, std::int16_t* out) {
    for (int x = 0; x < width; ++x) {
        const std::uint16_t r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
        out[x] = static_cast<std::int16_t>(static_cast<std::uint16_t>(77 * r + 150 * g + 29 * b + 128) >> 8);
    }
}

struct SpanSums {
    std::int32_t second_x = 0, first_x = 0, second_y = 0, first_y = 0;
};

// The squared differences along the row and across it, over columns
// [x0, x1) of the middle row.
VELMORA_TARGET_CLONES("avx2", "default")
SpanSums measure_span(const std::int16_t* up, const std::int16_t* row, const std::int16_t* down, int x0,
                      int x1) {
    std::int32_t second_x = 0, first_x = 0, second_y = 0, first_y = 0;
    for (int x = x0; x < x1; ++x) {
        const std::int16_t c = row[x];
        const auto sx = static_cast<std::int16_t>(2 * c - row[x - 1] - row[x + 1]);
        const auto sy = static_cast<std::int16_t>(2 * c - up[x] - down[x]);
        const auto fx = static_cast<std::int16_t>(row[x + 1] - c);
        const auto fy = static_cast<std::int16_t>(down[x] - c);
        second_x += sx * sx;
        first_x += fx * fx;
        second_y += sy * sy;
        first_y += fy * fy;
    }
    return {second_x, first_x, second_y, first_y};
}

// `tiles` + 1 edges splitting `length` evenly.
std::vector<int> edges(int length, int tiles) {
    std::vector<int> out;
    for (int i = 0; i <= tiles; ++i)
        out.push_back(static_cast<int>(static_cast<std::int64_t>(length) * i / tiles));
    return out;
}

using Tile = FocusMeter::Tile;
using Along = FocusMeter::Energy Tile::*;

// Per pixel.
double first_energy(const Tile& tile, Along along) {
    return static_cast<double>((tile.*along).first) / static_cast<double>(tile.samples);
}
double second_energy(const Tile& tile, Along along) {
    return static_cast<double>((tile.*along).second) / static_cast<double>(tile.samples);
}

struct Sharpest {
    double detail = 0;
    const Tile* tile = nullptr;
};

// The detail along one direction: the mean of the best ratios of the tiles
// with the most structure, each with the noise's energies taken off, and
// the best tile.
Sharpest sharpest_along(const std::vector<Tile>& tiles, Along along) {
    std::vector<const Tile*> ranked;
    for (const Tile& tile : tiles)
        if (tile.samples > 0) ranked.push_back(&tile);
    if (ranked.empty()) return {};
    std::sort(ranked.begin(), ranked.end(), [&](const Tile* a, const Tile* b) {
        return first_energy(*a, along) > first_energy(*b, along);
    });
    const Tile& flat =
        *ranked[static_cast<std::size_t>((1 - NOISE_SHARE) * static_cast<double>(ranked.size() - 1))];
    const double noise_first = first_energy(flat, along), noise_second = second_energy(flat, along);
    ranked.resize(std::min(ranked.size(), static_cast<std::size_t>(std::ceil(
                                              CANDIDATE_SHARE * static_cast<double>(tiles.size())))));
    std::vector<Sharpest> found;
    for (const Tile* tile : ranked) {
        const double first = first_energy(*tile, along) - noise_first;
        if (first <= 0) continue;
        const double second = std::max(second_energy(*tile, along) - noise_second, 0.0);
        found.push_back({std::sqrt(second / first), tile});
    }
    // No structure above the noise anywhere: no detail.
    if (found.empty()) return {0, ranked.front()};
    std::sort(found.begin(), found.end(),
              [](const Sharpest& a, const Sharpest& b) { return a.detail > b.detail; });
    found.resize(std::min(found.size(), SHARPEST));
    double sum = 0;
    for (const Sharpest& s : found) sum += s.detail;
    return {sum / static_cast<double>(found.size()), found.front().tile};
}

}  // namespace

FocusMeter::FocusMeter(int width, int height) : width_(width), height_(height) {
    const int side = std::max(MIN_TILE, std::max(width, height) / TILES_ALONG);
    column_edges_ = edges(width, std::max(1, width / side));
    row_edges_ = edges(height, std::max(1, height / side));
    grey_.resize(static_cast<std::size_t>(width) * 3);
}

void FocusMeter::add_row(int y, const std::uint8_t* rgb) {
    if (y <= last_row_) {
        tiles_.clear();
        tile_row_ = -1;
    }
    last_row_ = y;
    grey_row(rgb, width_, grey_.data() + static_cast<std::size_t>(y % 3) * width_);
    // Row y completes the neighbours of row y − 1.
    const int middle = y - 1;
    if (middle >= 1 && middle % ROW_STEP == 1 && width_ >= 3) measure_row(middle);
}

void FocusMeter::start_tile_row(int index) {
    tile_row_ = index;
    for (std::size_t i = 0; i + 1 < column_edges_.size(); ++i)
        tiles_.push_back(
            {column_edges_[i],
             row_edges_[static_cast<std::size_t>(index)],
             column_edges_[i + 1] - column_edges_[i],
             row_edges_[static_cast<std::size_t>(index) + 1] - row_edges_[static_cast<std::size_t>(index)],
             {},
             {},
             0});
}

void FocusMeter::measure_row(int y) {
    int index = std::max(tile_row_, 0);
    while (y >= row_edges_[static_cast<std::size_t>(index) + 1]) ++index;
    if (index != tile_row_) start_tile_row(index);
    const auto grey = [&](int row) { return grey_.data() + static_cast<std::size_t>(row % 3) * width_; };
    const std::size_t columns = column_edges_.size() - 1;
    for (Tile* tile = &tiles_[tiles_.size() - columns]; tile != tiles_.data() + tiles_.size(); ++tile) {
        // The outermost columns lack a neighbour.
        const int x0 = std::max(tile->x, 1), x1 = std::min(tile->x + tile->width, width_ - 1);
        for (int x = x0; x < x1; x += CHUNK) {
            const SpanSums sums = measure_span(grey(y - 1), grey(y), grey(y + 1), x, std::min(x + CHUNK, x1));
            tile->along_rows.second += static_cast<std::uint64_t>(sums.second_x);
            tile->along_rows.first += static_cast<std::uint64_t>(sums.first_x);
            tile->along_columns.second += static_cast<std::uint64_t>(sums.second_y);
            tile->along_columns.first += static_cast<std::uint64_t>(sums.first_y);
        }
        tile->samples += static_cast<std::uint64_t>(std::max(x1 - x0, 0));
    }
}

std::optional<Focus> FocusMeter::focus(Size photo) const {
    const Sharpest rows = sharpest_along(tiles_, &Tile::along_rows);
    const Sharpest columns = sharpest_along(tiles_, &Tile::along_columns);
    if (!rows.tile || !columns.tile) return std::nullopt;
    const Sharpest& weaker = rows.detail < columns.detail ? rows : columns;
    const double sx = static_cast<double>(photo.width) / width_;
    const double sy = static_cast<double>(photo.height) / height_;
    const Tile& region = *weaker.tile;
    Focus focus;
    focus.detail = weaker.detail;
    focus.x = static_cast<int>(std::lround(region.x * sx));
    focus.y = static_cast<int>(std::lround(region.y * sy));
    focus.width = static_cast<int>(std::lround(region.width * sx));
    focus.height = static_cast<int>(std::lround(region.height * sy));
    return focus;
}

}  // namespace velmora::analysis
