// The marks set by hand (domain/marks.h). The catalogue row shows them at
// once; a table of their own beside `images` remembers them by file (path
// and SHA-256) together with the marks the scan gave, so a hand mark can be
// cleared back to the scan's and the decisions can outlive a rescan.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/image_record.h"
#include "domain/marks.h"

namespace velmora::hand_decisions {

// One hand change of one image: the marks it sets; an absent one is left as
// it is. A mark set to its cleared value (0 stars) goes back to the scan's.
struct HandChange {
    std::int64_t image_id = 0;
    Marks marks;
};

// Checks every change (the id exists, the stars are 0–5), then applies them all in one transaction. A bad
// change throws std::invalid_argument naming it, and nothing is changed.
void apply(const std::vector<HandChange>& changes);

// One verdict by hand (the card's buttons): review_status only; tags and
// stars stay as they are.
void set_status(std::int64_t image_id, Status status);

// The remembered decision of one file.
struct HandRecord {
    std::string path;
    std::string sha256;
    std::int64_t image_id = 0;  // the catalogue row it was last made on
    Marks hand;                 // an absent mark is the scan's
    Marks scan;                 // what the scan gave, every mark present, for clearing
    bool operator==(const HandRecord&) const = default;
};

// Everything a hand change touches for one image, read before or after it,
// so that an undo puts back exactly what was there.
struct Snapshot {
    std::int64_t image_id = 0;
    Marks shown;  // every mark present: what the row shows
    std::optional<HandRecord> record;
    bool operator==(const Snapshot&) const = default;
};

// Images that no longer exist are left out.
std::vector<Snapshot> snapshot(const std::vector<std::int64_t>& image_ids);
// Writes the snapshots back in one transaction; rows gone since are skipped.
void restore(const std::vector<Snapshot>& snapshots);

// The remembered decision of the image's file, if any.
std::optional<HandRecord> record_of(std::int64_t image_id);

// In SQL on a row of `images`: whether the row shows a remembered decision
// of its file, that is, whether any of its marks was set by hand.
extern const std::string SHOWN_ON_ROW;

// The marks set by hand that the rows of `ids` show, by row; a row with none
// is left out.
std::unordered_map<std::int64_t, Marks> by_hand(SQLite::Database& conn, const std::vector<std::int64_t>& ids);

// The verdicts set by hand (one of the four), by catalogue row.
std::unordered_map<std::int64_t, Status> hand_verdicts(SQLite::Database& conn);

// A remembered decision that a scan put back on its file's new record, with
// what the scan itself had given the file.
struct Reapplied {
    std::string path;
    std::string sha256;
    Marks scan;
};

// After a scan's own review: puts every remembered decision back on the
// record of its file (same path and SHA-256) as its `hand`, which the
// file's row will show; a file whose content changed gets none.
std::vector<Reapplied> reapply(std::vector<analysis::ImageRecord>& records);

// Inside the scan's catalogue write, on its connection: points the kept
// decisions at their new rows with the scan's own verdicts and stars, and
// forgets those of scanned files whose content has changed.
void reattach(SQLite::Database& conn, const std::vector<analysis::ImageRecord>& records,
              const std::vector<Reapplied>& kept);

// Inside a scan's catalogue write, on its connection, in place of reattach
// (and with nothing reapplied): forgets every remembered decision, so a scan
// that fails or is stopped forgets none. Returns how many it forgot.
int forget_all(SQLite::Database& conn);

// Forgets every remembered decision and gives the catalogue rows they were
// made on the scan's verdicts and stars back. Returns how many it forgot.
int clear_all();

}  // namespace velmora::hand_decisions
