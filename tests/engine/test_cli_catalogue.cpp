// velmora-cli scan / list / stats / set, run as a separate process on this test's
// data folder (VELMORA_DATA_DIR is inherited).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "catalogue/scan_lock.h"
#include "cli_run.h"
#include "face_fixtures.h"
#include "image_fixtures.h"
#include "platform/paths.h"
#include "temp_data_dir.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

using test_support::cli;
using test_support::CliRun;

// The picture is a black 80x60 image with `shade` added to all three bands, so a call with 60
// gives a flat grey of about 60 after JPEG coding. ASSERT_* returns from this helper only: the
// calling test carries on after a failed write and meets the missing file later.
void write_jpeg(const fs::path& path, double shade) {
    VipsImage* black = nullptr;
    VipsImage* grey = nullptr;
    ASSERT_EQ(vips_black(&black, 80, 60, "bands", 3, nullptr), 0);
    ASSERT_EQ(vips_linear1(black, &grey, 1.0, shade, nullptr), 0);
    ASSERT_EQ(vips_image_write_to_file(grey, path.c_str(), "Q", 90, nullptr), 0);
    g_object_unref(black);
    g_object_unref(grey);
}

}  // namespace

TEST(CliCatalogue, ScanListAndStatsAsJson) {
    test_support::reset_catalogue();
    const fs::path src = test_support::make_temp_dir("velmora-cli-src-");
    write_jpeg(src / "one.jpg", 60);
    write_jpeg(src / "two.jpg", 180);
    // The extension alone gets this text file picked up by the scan, so it reaches the decoder and
    // fails there instead of being passed over.
    std::ofstream(src / "bad.jpg") << "not a picture";

    const CliRun scan = cli("scan --json '" + src.string() + "'");
    // One unreadable file does not fail the whole scan: the status stays 0 and the file is
    // reported in the summary.
    ASSERT_EQ(scan.status, 0) << scan.out;
    const auto summary = nlohmann::json::parse(scan.out);
    // "total" counts the photos that were analysed, not the files found: three files give a total
    // of 2 and one entry in "failed".
    EXPECT_EQ(summary["total"], 2);
    ASSERT_EQ(summary["failed"].size(), 1u);
    EXPECT_EQ(summary["hand_kept"], 0);
    EXPECT_EQ(summary["raw_companions"], 0);
    EXPECT_EQ(summary["failed"][0]["file"], "bad.jpg");
    EXPECT_FALSE(summary["failed"][0]["reason"].get<std::string>().empty());

    // The search ignores case: ONE has to find one.jpg and leave two.jpg out.
    const auto rows = nlohmann::json::parse(cli("list --json --search ONE").out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name"], "one.jpg");
    // Every column, the photo's RAW files, facts, faces, focus and marks set by hand.
    EXPECT_EQ(rows[0].size(), 28u);
    EXPECT_EQ(rows[0]["label"], nullptr);
    EXPECT_EQ(rows[0]["by_hand"], nlohmann::json::object());
    EXPECT_EQ(rows[0]["companions"], nlohmann::json::array());
    // A flat grey has no detail; the two greys are one similar group, and
    // neither is softer than the other.
    EXPECT_EQ(rows[0]["focus"], (nlohmann::json{{"detail", 0.0}, {"soft", false}}));
    // The parser reads 12 as an integer and 12.0 as a float, so this holds only if the score is
    // written with a fraction or exponent even when it is a whole number.
    EXPECT_TRUE(rows[0]["quality_score"].is_number_float());

    // ordered_json keeps the keys as they were printed. Plain json sorts them by name, which would
    // hide a change in the order checked below.
    const auto stats = nlohmann::ordered_json::parse(cli("stats --json").out);
    std::string keys;
    for (const auto& [key, value] : stats.items()) keys += key + ",";
    EXPECT_EQ(keys, "all,unreviewed,recommend,selected,weak,empty,waste,duplicate,");
    EXPECT_EQ(stats["unreviewed"], 2);
    EXPECT_EQ(stats["all"], 2);
    // The words beside the keys follow VELMORA_LANG.
    EXPECT_NE(cli("stats").out.find("waste\t废片\t"), std::string::npos);
    // The key in the first column stays "waste" in either language, so scripts can match on it;
    // only the word after the tab is translated.
    EXPECT_NE(cli("stats", false, "VELMORA_LANG=en").out.find("waste\tRejects\t"), std::string::npos);

    // A failed scan reports the error and leaves the catalogue alone.
    const CliRun missing = cli("scan '" + (src / "nowhere").string() + "'", true);
    EXPECT_NE(missing.status, 0);
    // The message shows the resolved path, so the temporary folder is resolved here too. "nowhere"
    // is appended afterwards because fs::canonical throws for a path that does not exist.
    EXPECT_NE(missing.out.find("folder not found: " + (fs::canonical(src) / "nowhere").string()),
              std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(cli("stats --json").out)["all"], 2);
    EXPECT_NE(cli("list --view nonsense").status, 0);
    fs::remove_all(src);
}

// The same folder is scanned without faces, with them, and without them again, then once more with
// the landmark model missing. Each pass depends on what the earlier ones left in the cache and in
// the catalogue, so their order matters.
TEST(CliCatalogue, FacesAreListedUnlessTheScanSkipsThem) {
    test_support::reset_catalogue();
    const fs::path src = test_support::make_temp_dir("velmora-cli-faces-");
    test_support::write_image(src / "portrait.jpg", test_support::portrait(2), test_support::Format::jpeg);
    // A photo with no face in it: its list has to stay empty in the pass that does look for faces.
    write_jpeg(src / "grey.jpg", 120);
    // Old enough for the analysis cache to keep them.
    for (const char* name : {"portrait.jpg", "grey.jpg"})
        fs::last_write_time(src / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    // Each call runs the listing afresh, so it sees the result of the latest scan. A name that is
    // not listed gives null, which is not equal to the empty array of a photo without faces.
    const auto faces_of = [](const std::string& name) {
        for (const auto& row : nlohmann::json::parse(cli("list --json").out))
            if (row["name"] == name) return row["faces"];
        return nlohmann::json();
    };
    const std::string folder = "'" + src.string() + "'";
    // Skipped first, so that the cache holds records made without faces;
    // a scan that looks for them does not take those.
    for (const bool look : {false, true, false}) {
        SCOPED_TRACE(look);
        const CliRun scan = cli("scan --json " + folder + (look ? "" : " --no-faces"));
        ASSERT_EQ(scan.status, 0) << scan.out;
        // Leaving faces out on request is not reported as a skip; "faces_skipped" is null in all
        // three passes. Reading a missing key from this temporary also gives null, so the check
        // holds whether the key is absent or null.
        EXPECT_TRUE(nlohmann::json::parse(scan.out)["faces_skipped"].is_null());
        EXPECT_EQ(faces_of("grey.jpg"), nlohmann::json::array());
        const nlohmann::json faces = faces_of("portrait.jpg");
        // In the third pass the cache already holds the face found in the second, yet --no-faces
        // still has to leave the row without any.
        ASSERT_EQ(faces.size(), look ? 1u : 0u) << faces;
        if (!look) continue;
        const nlohmann::json& face = faces[0];
        // The horizontal centre of the face box is compared, not its edge, so a slightly wider or
        // narrower box still passes. With x 236 and width 100 the centre is 286; anything from 262
        // to 310 is accepted.
        EXPECT_NEAR(face["x"].get<int>() + face["width"].get<int>() / 2, 286, 24) << face;
        EXPECT_GT(face["height"].get<int>(), 100);
        EXPECT_EQ(face["eyes_closed"], false);
        EXPECT_GT(face["sharpness"].get<double>(), 0);
        // Analysing the file directly must give the same faces as the scan stored for it.
        EXPECT_EQ(nlohmann::json::parse(
                      cli("analyse --json '" + (src / "portrait.jpg").string() + "'").out)[0]["faces"],
                  faces);
    }
    // Without the landmark model the scan goes on and says why faces were
    // skipped; faces found before are still answered from the cache.
    test_support::write_image(src / "new.jpg", test_support::portrait(2), test_support::Format::jpeg);
    // none.dat is never created, so the model path points at nothing. new.jpg shows the same
    // portrait but has not been analysed before, so there is no earlier answer to fall back on.
    const CliRun without =
        cli("scan --json " + folder, true, "VELMORA_FACE_MODEL='" + (src / "none.dat").string() + "'");
    ASSERT_EQ(without.status, 0) << without.out;
    EXPECT_NE(without.out.find("faces skipped: face landmark model not found"), std::string::npos)
        << without.out;
    EXPECT_EQ(faces_of("new.jpg"), nlohmann::json::array());
    // The third pass above cleared this photo's faces from the listing, so the one face seen here
    // was put back by this last scan, from the cache.
    EXPECT_EQ(faces_of("portrait.jpg").size(), 1u);
    fs::remove_all(src);
}

TEST(CliCatalogue, OwnTextsAndRefusals) {
    test_support::reset_catalogue();
    const auto& loc = paths::locations();
    const fs::path src = test_support::make_temp_dir("velmora-cli-texts-");
    std::ofstream(src / "bad.jpg") << "not a picture";
    // `fails` says whether the exit status must differ from 0, and `shown` is a piece of text the
    // output must contain.
    struct Case {
        std::string args;
        bool fails;
        std::string shown;
    };
    // The scan case finds nothing but bad.jpg. With no photo analysed at all the scan fails,
    // unlike a scan where some files are good and one is not.
    const Case cases[] = {
        {"--version", false, "velmora-cli 0."},
        {"frobnicate", true, "unknown subcommand \"frobnicate\""},
        {"info --json", false, "\"catalogue\": \"" + loc.DB_PATH.string() + "\""},
        {"scan '" + src.string() + "'", true, "none of the image files could be analysed (1 failed)"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(c.args, true);
        EXPECT_EQ(run.status != 0, c.fails) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.shown), std::string::npos) << c.args << "\n" << run.out;
    }
    // The failed scan in the table above must not have left a row behind.
    EXPECT_EQ(nlohmann::json::parse(cli("info --json").out)["rows"], 0);

    // Another scan holds the data folder: refused at once, naming it.
    {
        // The lock lives until the end of this block, so this process holds it for as long as the
        // child scan runs.
        const ScanLock other(loc.DATA_DIR);
        const CliRun busy = cli("scan '" + src.string() + "'", true);
        EXPECT_NE(busy.status, 0);
        EXPECT_NE(
            busy.out.find("another scan is already running with the data folder " + loc.DATA_DIR.string()),
            std::string::npos)
            << busy.out;
    }

    // A catalogue that cannot be opened is named.
    fs::remove(loc.DB_PATH);
    // A directory in place of the file cannot be opened as a database, whatever the user's
    // permissions. The file has to go first, since a directory cannot be created over it.
    fs::create_directory(loc.DB_PATH);
    const CliRun broken = cli("stats", true);
    EXPECT_NE(broken.status, 0);
    EXPECT_NE(broken.out.find("catalogue " + loc.DB_PATH.string() + ": "), std::string::npos) << broken.out;
    // Reset at the end as well as at the start, because a directory now stands where the catalogue
    // file belongs.
    test_support::reset_catalogue();
    fs::remove_all(src);
}

namespace {

// Empty pieces are kept: "a\t\tb" gives "a", "" and "b", and text ending in the separator gives a
// last empty piece. Starting with one empty piece keeps parts.back() valid and makes empty text
// give a single "".
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts{""};
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

// The length is passed on to the string, so zero bytes in the decoded data do not cut it short.
// GLib allocates the buffer, hence g_free.
std::string base64_decoded(const std::string& text) {
    gsize length = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &length);
    std::string out(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return out;
}

// The exact bytes of the path an output object names under `key`: its
// "path_bytes" when the JSON text cannot hold them.
std::string named_path(const nlohmann::json& object, const char* key) {
    // `object` is const, so operator[] cannot add a missing key: `key` must be present whenever
    // "path_bytes" is not.
    return object.contains("path_bytes") ? base64_decoded(object["path_bytes"].get<std::string>())
                                         : object[key].get<std::string>();
}

}  // namespace

// The same awkward names go through scan, analyse and list, first as text, where they must come
// out escaped, then as JSON, where the exact bytes must be recoverable. The folder is resolved
// first because the printed paths are compared with it in full.
TEST(CliCatalogue, FileNamesCannotBreakTheOutput) {
    test_support::reset_catalogue();
    const fs::path src = fs::canonical(test_support::make_temp_dir("velmora-cli-names-"));
    // `raw` is the name as its bytes stand on disk, `shown` its escaped form in text output, and
    // `utf8` tells whether JSON text can hold it unaided.
    struct Name {
        std::string raw;
        std::string shown;
        bool utf8;
    };
    // Tab, line feed and carriage return get short escapes; other control characters, invisible or
    // direction-changing characters and stray bytes are written byte by byte, so U+202E, stored as
    // e2 80 ae, shows as \xe2\x80\xae. A backslash is doubled, otherwise a name that really
    // contains \x41 would look like an escaped byte. Spaces and Chinese characters stay as they
    // are. The csi literal is split because the hex escape would otherwise swallow the 2 after it.
    const Name names[] = {
        {"tab\there.jpg", "tab\\there.jpg", true},
        {"line\nbreak\r.jpg", "line\\nbreak\\r.jpg", true},
        {"esc\x1b[2Jclear.jpg", "esc\\x1b[2Jclear.jpg", true},
        {"del\x7f.jpg", "del\\x7f.jpg", true},
        {"csi\xc2\x9b"
         "2J.jpg",
         "csi\\xc2\\x9b2J.jpg", true},
        {"back\\x41slash.jpg", "back\\\\x41slash.jpg", true},
        {"rlo-\u202Egpj.jpg", "rlo-\\xe2\\x80\\xaegpj.jpg", true},
        {"zero\u200Bwidth\u2066.jpg", "zero\\xe2\\x80\\x8bwidth\\xe2\\x81\\xa6.jpg", true},
        {"latin1-caf\xe9.jpg", "latin1-caf\\xe9.jpg", false},
        {"cut-\xe5\xae.jpg", "cut-\\xe5\\xae.jpg", false},
        {"家族 写真.jpg", "家族 写真.jpg", true},
    };
    double shade = 10;
    // The shade goes up before each call, so the eleven files run from 30 to 230 in steps of 20,
    // all different and below the limit of 255.
    for (const auto& name : names) write_jpeg(src / name.raw, shade += 20);
    // Both names need escaping in text, but only the second, with its lone \xe9, is not valid
    // UTF-8 and so needs "path_bytes" in JSON.
    const std::string unreadable[] = {"bad\x1b]0;owned\x07.jpg", "bad-\u202Egpj-\xe9.jpg"};
    for (const auto& name : unreadable) std::ofstream(src / name) << "not a picture";

    const CliRun scan = cli("scan '" + src.string() + "'");
    EXPECT_NE(scan.out.find("  bad\\x1b]0;owned\\x07.jpg: "), std::string::npos) << scan.out;
    EXPECT_NE(scan.out.find("  bad-\\xe2\\x80\\xaegpj-\\xe9.jpg: "), std::string::npos) << scan.out;
    const CliRun analyse =
        cli("analyse '" + (src / unreadable[0]).string() + "' '" + (src / unreadable[1]).string() + "' '" +
            (src / "rlo-\u202Egpj.jpg").string() + "'");
    const auto analysed = split(analyse.out, '\n');
    EXPECT_EQ(analysed[0], src.string() + "/bad\\x1b]0;owned\\x07.jpg");
    EXPECT_EQ(analysed[2], src.string() + "/bad-\\xe2\\x80\\xaegpj-\\xe9.jpg");
    EXPECT_EQ(analysed[4], src.string() + "/rlo-\\xe2\\x80\\xaegpj.jpg");
    const std::string list = cli("list").out;
    // The right escaped form could appear while the raw bytes slip through elsewhere, so the whole
    // of each output is searched.
    for (const std::string& out : {scan.out, analyse.out, list}) {
        EXPECT_EQ(out.find('\x1b'), std::string::npos);
        EXPECT_EQ(out.find("\u202E"), std::string::npos);
    }

    // In JSON the text itself, and the bytes as well where the text cannot hold them.
    const auto failed = nlohmann::json::parse(cli("scan --json '" + src.string() + "'").out)["failed"];
    ASSERT_EQ(failed.size(), std::size(unreadable));
    for (const auto& f : failed) {
        // The entries are matched by name, not by position, so the order in which failures are
        // listed does not matter.
        EXPECT_EQ(f.contains("path_bytes"), named_path(f, "file") == unreadable[1]) << f;
        EXPECT_NE(std::find(std::begin(unreadable), std::end(unreadable), named_path(f, "file")),
                  std::end(unreadable))
            << f;
    }
    const std::string latin1 = (src / "latin1-caf\xe9.jpg").string(),
                      rlo = (src / "rlo-\u202Egpj.jpg").string(), broken = (src / unreadable[1]).string();
    const auto records =
        nlohmann::json::parse(cli("analyse --json '" + latin1 + "' '" + rlo + "' '" + broken + "'").out);
    // Unlike scan, analyse keeps good and failed files in one array, in the order of the
    // arguments; a failed one carries "failure" in its own record.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(named_path(records[0], "path"), latin1);
    EXPECT_EQ(records[1]["path"], rlo);
    EXPECT_FALSE(records[1].contains("path_bytes"));
    EXPECT_EQ(named_path(records[2], "path"), broken);
    EXPECT_TRUE(records[2].contains("failure"));

    // One line per row, nine cells each, the path last.
    const std::vector<std::string> lines = split(list, '\n');
    // Eleven photos, a heading line and the empty piece after the last line break make 13. The
    // loop below skips the first and the last; the two unreadable files have no row.
    ASSERT_EQ(lines.size(), std::size(names) + 2);
    EXPECT_EQ(lines.back(), "");
    std::set<std::string> shown_paths;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const auto cells = split(lines[i], '\t');
        ASSERT_EQ(cells.size(), 9u) << lines[i];
        shown_paths.insert(cells.back());
    }
    const auto rows = nlohmann::json::parse(cli("list --json").out);
    // The folder has been scanned twice by now, and the second scan must not have added rows for
    // the same paths.
    ASSERT_EQ(rows.size(), std::size(names));
    for (const auto& name : names) {
        const std::string path = (src / name.raw).string();
        EXPECT_TRUE(shown_paths.count(src.string() + "/" + name.shown)) << name.shown;
        // Only a path that is not UTF-8 needs its bytes spelled out.
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const auto& r) { return named_path(r, "path") == path; });
        ASSERT_NE(row, rows.end()) << name.shown;
        EXPECT_EQ(row->contains("path_bytes"), !name.utf8) << name.shown;
    }
    fs::remove_all(src);
}

// Runs `set` through accepted changes, refusals and labels on two scanned photos. Later steps
// build on the marks left by earlier ones, so moving a command changes what the checks after it
// should expect.
TEST(CliCatalogue, SetRefusesBadValuesAndSpeaksJson) {
    test_support::reset_catalogue();
    const fs::path src = test_support::make_temp_dir("velmora-cli-set-");
    write_jpeg(src / "one.jpg", 90);
    write_jpeg(src / "two.jpg", 200);
    ASSERT_EQ(cli("scan '" + src.string() + "'").status, 0);
    const auto scanned = nlohmann::json::parse(cli("list --json --search one").out).at(0);
    const std::string id = std::to_string(scanned["id"].get<std::int64_t>());
    // `scanned` and `second` keep what the scan itself decided, to compare with once marks set by
    // hand are taken off again.
    const auto second = nlohmann::json::parse(cli("list --json --search two").out).at(0);
    const std::string other = std::to_string(second["id"].get<std::int64_t>());

    const auto changed = nlohmann::json::parse(cli("set " + id + " --status weak --stars 4 --json").out);
    EXPECT_EQ(changed,
              nlohmann::json::parse(R"([{"id": )" + id +
                                    R"(, "review_status": "weak", "star_rating": 4, "label": null}])"));
    // Only the stars are given here; "weak" comes from the command before, so a mark that is not
    // named keeps its value.
    EXPECT_EQ(cli("set " + id + " --stars 5").out, "image " + id + " updated: weak, 5 stars\n");

    struct Refusal {
        std::string args;
        std::string shown;
    };
    const std::string any_id = "from 1 to 9223372036854775807, not ";
    // The star values include forms a lenient number parser would take: an empty text, 0x3 and a
    // leading space. For ids, 9223372036854775807 is the largest signed 64-bit number, so the
    // value one above it must be refused rather than wrapped or clamped. The status with an escape
    // sequence begins with a valid word, and must be both refused and echoed in escaped form.
    const Refusal refusals[] = {
        {id + " --stars ''", "--stars must be a whole number from 0 to 5, not ''"},
        {id + " --stars 6", "from 0 to 5, not '6'"},
        {id + " --stars -1", "from 0 to 5, not '-1'"},
        {id + " --stars 0x3", "from 0 to 5, not '0x3'"},
        {id + " --stars ' 3'", "from 0 to 5, not ' 3'"},
        {id + " --stars many", "from 0 to 5, not 'many'"},
        {"99999999999999999999 --status waste", any_id + "'99999999999999999999'"},
        {"9223372036854775808 --status waste", any_id + "'9223372036854775808'"},
        {"0 --status waste", any_id + "'0'"},
        {"'' --status waste", any_id + "''"},
        {"123456789 --status waste", "unknown image id 123456789"},
        {id + " --status ''", "unknown status ''"},
        {id + " --status maybe", "unknown status 'maybe'"},
        {id + " --status 'waste\x1b[2J'", "unknown status 'waste\\x1b[2J'"},
        {id + " --label purple", "unknown label 'purple'"},
        {id + " --label Red", "unknown label 'Red'"},
        // Several ids are changed all together or not at all.
        {id + " 123456789 --label red", "unknown image id 123456789"},
        {id, "nothing to set: give --status, --stars and/or --label"},
        {id + " --stars", "--stars"},        // a value missing: the parser's own refusal
        {id + " --colour red", "--colour"},  // an option it does not know
    };
    // The full listing is compared again after the loop, so a refused command that changed
    // anything shows up, including the one that pairs a good id with an unknown one.
    const std::string before = cli("list --json").out;
    for (const auto& r : refusals) {
        const CliRun run = cli("set " + r.args, true);
        // The program's own refusals and those of the argument parser share exit status 2.
        EXPECT_EQ(run.status, 2) << r.args << "\n" << run.out;
        EXPECT_NE(run.out.find("error: "), std::string::npos) << r.args << "\n" << run.out;
        EXPECT_NE(run.out.find(r.shown), std::string::npos) << r.args << "\n" << run.out;
    }
    EXPECT_EQ(cli("list --json").out, before);

    // 0 gives the scan's stars back.
    const auto cleared = nlohmann::json::parse(cli("set " + id + " --stars 0 --json").out).at(0);
    EXPECT_EQ(cleared["star_rating"], scanned["star_rating"]);

    // A label on several photos at once, then taken off one of them: the
    // listing filters on it and tells which marks a hand set.
    const auto labelled = nlohmann::json::parse(cli("set " + id + " " + other + " --label red --json").out);
    ASSERT_EQ(labelled.size(), 2u);
    for (const auto& row : labelled) EXPECT_EQ(row["label"], "red");
    EXPECT_EQ(cli("set " + id + " --label blue").out,
              "image " + id + " updated: weak, " + scanned["star_rating"].dump() + " stars, label blue\n");
    // Without a label the text line ends after the stars, and the status and stars are still the
    // scan's own.
    EXPECT_EQ(cli("set " + other + " --label none").out,
              "image " + other + " updated: " + second["review_status"].get<std::string>() + ", " +
                  second["star_rating"].dump() + " stars\n");
    EXPECT_EQ(cli("set " + id + " --label red").status, 0);
    const auto red = nlohmann::json::parse(cli("list --json --label red").out);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0]["name"], "one.jpg");
    // "by_hand" has no star rating: setting 0 stars removed that mark instead of recording a zero.
    // The label is the last one set, not the blue before it.
    EXPECT_EQ(red[0]["by_hand"], (nlohmann::json{{"review_status", "weak"}, {"label", "red"}}));
    const auto unlabelled = nlohmann::json::parse(cli("list --json --label none").out);
    ASSERT_EQ(unlabelled.size(), 1u);
    EXPECT_EQ(unlabelled[0]["label"], nullptr);
    // Taking a label off leaves no trace; the photo counts as untouched, not as marked "none" by
    // hand.
    EXPECT_EQ(unlabelled[0]["by_hand"], nlohmann::json::object());
    // The first photo has a status set by hand and so is no longer unreviewed, which leaves the
    // same single row as the label filter.
    EXPECT_EQ(nlohmann::json::parse(cli("list --json --view unreviewed").out), unlabelled);
    EXPECT_NE(cli("list --label purple", true).status, 0);
    fs::remove_all(src);
}
