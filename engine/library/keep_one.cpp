/*
 * Works out the status and star changes that follow from a verdict given by hand and returns them
 * to the caller; nothing is written here. Photos are fetched with STAR_FIELDS in a short-lived
 * db::Scope, and the rest is computed on the rows in memory. own_stars rates a photo again from
 * its stored measures, so one that its group demoted can get its stars back.
 */
#include "library/keep_one.h"

#include <algorithm>

#include "analysis/review.h"
#include "catalogue/db.h"
#include "catalogue/photos.h"

namespace velmora::keeping {

namespace {

// The most stars the scan leaves a member of a group that is not its keeper.
constexpr int THROWN_OUT_STARS = 2;

// The stars the photo's own measures give, before any group demoted it.
int own_stars(const Photo& photo) {
    // Each field read here has to be in STAR_FIELDS too, since the photos are fetched with that
    // list.
    const analysis::ImageMetrics metrics{photo.brightness, photo.contrast, photo.saturation,
                                         photo.blur_score};
    return analysis::base_review(photo.name, metrics, photo.quality_score).star_rating;
}

// What the stars of a kept photo are read with.
const catalogue::Fields STAR_FIELDS = {&Photo::name,         &Photo::star_rating, &Photo::brightness,
                                       &Photo::contrast,     &Photo::saturation,  &Photo::blur_score,
                                       &Photo::quality_score};

}  // namespace

std::vector<hand_decisions::HandChange> keep_one(std::int64_t keep,
                                                 const std::vector<std::int64_t>& members) {
    std::vector<Photo> rows;
    {
        db::Scope scope;
        rows = catalogue::photos_by_id(scope.conn(), members, STAR_FIELDS);
    }
    std::vector<hand_decisions::HandChange> changes;
    int most_thrown_out = 0;
    const Photo* kept = nullptr;
    for (const Photo& photo : rows) {
        if (photo.id == 0) continue;  // gone since the group was shown
        if (photo.id == keep) {
            kept = &photo;
            continue;
        }
        // A member with 4 stars drops to 2; one with 1 star keeps it, and its change then carries
        // no stars.
        const int stars = std::min(photo.star_rating, THROWN_OUT_STARS);
        most_thrown_out = std::max(most_thrown_out, stars);
        changes.push_back({photo.id,
                           {.status = Status::Waste,
                            .stars = stars == photo.star_rating ? std::nullopt : std::optional<int>(stars)}});
    }
    if (kept) {
        // With 2 stars now, 4 by its own measures and 2 as the most among those thrown out, it
        // gets max(2, 4, 3) = 4. With nothing thrown out the last term is 0 + 1, so a kept photo
        // ends with at least 1 star.
        const int stars = std::min(5, std::max({kept->star_rating, own_stars(*kept), most_thrown_out + 1}));
        changes.insert(changes.begin(),
                       {kept->id,
                        {.status = Status::Selected,
                         .stars = stars == kept->star_rating ? std::nullopt : std::optional<int>(stars)}});
    }
    return changes;
}

hand_decisions::HandChange verdict_by_hand(std::int64_t id, Status status) {
    hand_decisions::HandChange change{id, {.status = status}};
    if (status != Status::Selected) return change;
    const auto record = hand_decisions::record_of(id);
    if (record && record->hand.stars) return change;
    Photo photo;
    {
        db::Scope scope;
        photo = catalogue::photos_by_id(scope.conn(), {id}, STAR_FIELDS).front();
    }
    if (photo.id == 0) return change;  // refused by the change itself
    // Stars are raised here, never lowered: 2 now and 4 by its measures gives 4, while 5 now stays
    // 5.
    if (const int stars = own_stars(photo); stars > photo.star_rating) change.marks.stars = stars;
    return change;
}

}  // namespace velmora::keeping
