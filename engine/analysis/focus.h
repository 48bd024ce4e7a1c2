// How sharp a photo is where it is sharpest, measured on the full-size rows
// its decode hands on (a RAW file's reduced develop): what a photographer
// sees at 100 %, where the 512 sample shows a frame missed by two pixels as
// sharp as the one in focus.
//
// The rows are cut into tiles. In each, along the rows and along the
// columns apart, the energy of the grey's second difference is set against
// the energy of its first difference: a ratio that a change of contrast
// leaves alone and that falls as an edge widens (about as 1/σ for a blur of
// σ pixels). Along each direction the tiles with the most structure take
// part, less the noise that the flattest tiles show, so that grain is not
// taken for detail; the photo is as sharp as its best tiles along the
// weaker direction, so that a smear along one direction counts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/image.h"
#include "domain/photo.h"

namespace velmora::analysis {

// Fed the rows of one decode in order. Rows that start over from the top
// (a damaged JPEG read again by the general path) start the measure over.
class FocusMeter {
public:
    FocusMeter(int width, int height);
    void add_row(int y, const std::uint8_t* rgb);
    // The photo's focus once every row has been added, its region scaled
    // from the rows' size to `photo` (a RAW file's full size); none for a
    // picture too small to measure.
    std::optional<Focus> focus(Size photo) const;

    // Energies summed over the pixels of a tile along one direction.
    struct Energy {
        std::uint64_t second = 0;  // Σ (second difference)²
        std::uint64_t first = 0;   // Σ (first difference)²
    };
    struct Tile {
        int x = 0, y = 0, width = 0, height = 0;  // in the rows' pixels
        Energy along_rows, along_columns;
        std::uint64_t samples = 0;  // pixels measured
    };

private:
    void measure_row(int y);
    void start_tile_row(int index);

    int width_ = 0, height_ = 0;
    std::vector<int> column_edges_, row_edges_;
    // The grey of the last three rows, row y in slot y % 3.
    std::vector<std::int16_t> grey_;
    int last_row_ = -1;
    int tile_row_ = -1;
    std::vector<Tile> tiles_;
};

}  // namespace velmora::analysis
