// A photo as the catalogue holds it: one typed row, used by every layer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/label.h"
#include "domain/marks.h"
#include "domain/status.h"

namespace velmora {

// The file a photo was read from.
struct PhotoFile {
    std::string path;  // as the scan listed it, UTF-8 where the system's bytes allow
    std::string name;  // the file name
    std::string ext;   // the extension, lower-case, with its dot
    std::int64_t size_bytes = 0;
};

// What the analysis of one file measured, and the category of its name. The
// scan's record and the catalogue row share these fields.
struct Measured {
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
};

// What a photo's own metadata says of when and how it was taken; absent
// facts are empty.
struct PhotoFacts {
    // ISO 8601 local time as the camera recorded it, with the fraction of a
    // second and the offset from UTC when the file holds them; else the
    // file's modification time (local).
    std::string captured_at;
    std::string captured_at_source;  // "exif" or "file"
    std::string make;
    std::string model;
    // The camera body's serial number, where the file names it: two bodies
    // of one model are two cameras.
    std::string serial;
    std::string lens;
    std::string exposure_time;  // "1/500", "2", "0.8"
    std::optional<double> f_number;
    std::optional<int> iso;
    std::optional<double> focal_length_mm;
    bool operator==(const PhotoFacts&) const = default;
};

// A face found in a photo, in the photo's upright pixels.
struct Face {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Whether both eyes are shut; none when the eyes could not be judged
    // (too few pixels across an eye, or a face turned well aside).
    std::optional<bool> eyes_closed;
    // The photo's own sharpness measure taken on the face alone, on the same
    // sample, so that the two compare.
    double sharpness = 0;
    bool operator==(const Face&) const = default;
};

// How sharp a photo is where it is sharpest, measured on its full-size
// pixels (a RAW file's reduced develop): what a photographer checks at 100 %.
struct Focus {
    // The detail of the sharpest region, independent of its contrast; larger
    // is sharper. Frames of one scene compare; different scenes do not.
    double detail = 0;
    // That region, in the photo's upright pixels.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Well softer than the sharpest member of its group; none in no group.
    std::optional<bool> soft;
    bool operator==(const Focus&) const = default;
};

// One row of the catalogue.
struct Photo : PhotoFile, Measured {
    std::int64_t id = 0;
    StoredStatus review_status;
    std::string tags;  // in tag order, joined by ","
    int star_rating = 0;
    std::string exact_group;
    std::string name_group;
    std::string similar_group;
    std::string created_at;  // "YYYY-MM-DD HH:MM:SS", UTC
    Label label = Label::None;
    // The marks set by hand that the row shows (absent: the scan's); read
    // with the whole row, no column of it.
    Marks by_hand;
    // The folder it lies in below the scanned folder ("" at its top, or for
    // a photo outside it); read with the whole row, no column of it.
    std::string folder;
    // The RAW files that go with the photo (a RAW+JPEG pair), in path order;
    // no column of the row.
    std::vector<std::string> companions;
    // Kept beside the row; read with the whole row, else null. Held apart so
    // that the large reads of a few columns stay small.
    std::shared_ptr<const PhotoFacts> facts;
    // The faces found in it, largest first; read with the whole row.
    std::vector<Face> faces;
    // Its focus; read with the whole row, none when it was not measured.
    std::optional<Focus> focus;

    // Whether it is a member of a duplicate group of any kind.
    bool in_group() const { return !exact_group.empty() || !name_group.empty() || !similar_group.empty(); }
};

}  // namespace velmora
