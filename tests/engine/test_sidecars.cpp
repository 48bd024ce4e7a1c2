/*
 * Checks how a photo's verdict, stars, tags and colour label end up in an XMP sidecar. A Photo row
 * goes through sidecar::fields_of to become fields, sidecar::write_sidecar merges those into a new
 * or existing file, and exiv2 parses the result, so the writer is judged by an independent reader;
 * raw text is compared too where layout or untouched content matters. Later tests reach the same
 * writer through plan_beside_originals and write_planned, through exporting::copy_batches and
 * through the command line. Tests that touch files work in temporary directories, and those that
 * need a catalogue reset it before use.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "catalogue/db.h"
#include "cli_run.h"
#include "image_fixtures.h"
#include "library/export.h"
#include "library/original_sidecars.h"
#include "library/sidecar.h"
#include "library/xmp_outline.h"
#include "scan/scan.h"
#include "temp_data_dir.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// Returns the bytes as they are on disk. Binary mode keeps CRLF line ends intact, which the layout
// test compares. A file that cannot be opened gives an empty string rather than an error.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole content of an existing file in place, so its permissions stay, and makes the
// parent folder first if it is absent. The temporary stream is closed at the end of its statement,
// so the text is on file before the function returns.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// What an editor sees in a sidecar, read with exiv2.
struct ReadBack {
    // Empty when the property is absent, which is different from "0", the value written for a
    // photo without stars.
    std::string rating;
    std::string label;
    // Items keep the order they have in the file, so comparisons with an expected list also check
    // where new words were put.
    std::vector<std::string> subject;
    // Paths such as "Velmora|精选", one for each keyword of ours, beside whatever paths the user
    // had.
    std::vector<std::string> hierarchy;
};

// Collects the items of one property in file order. A property the packet lacks gives an empty
// list, so an expected list of words fails on it without a special case.
std::vector<std::string> values(const Exiv2::XmpData& data, const char* key) {
    std::vector<std::string> out;
    const auto it = data.findKey(Exiv2::XmpKey(key));
    if (it == data.end()) return out;
    for (long i = 0; i < it->count(); ++i) out.push_back(it->toString(i));
    return out;
}

// Parses the file with exiv2 and picks out the four properties the tests look at. The decode check
// is an EXPECT because an ASSERT can only be used in a function returning void; after a failed
// decode the absent properties simply read as empty.
ReadBack read_back(const fs::path& sidecar) {
    Exiv2::XmpData data;
    EXPECT_EQ(Exiv2::XmpParser::decode(data, read(sidecar)), 0) << sidecar;
    const auto rating = data.findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
    const auto label = data.findKey(Exiv2::XmpKey("Xmp.xmp.Label"));
    return {rating == data.end() ? "" : rating->toString(), label == data.end() ? "" : label->toString(),
            values(data, "Xmp.dc.subject"), values(data, "Xmp.lr.hierarchicalSubject")};
}

// Builds a row in memory only; nothing is stored in the catalogue and the file need not exist.
// Tags are one comma-joined string such as "模糊,过曝". Groups and companions keep their defaults, so
// a test that depends on them sets them on the returned row.
Photo photo(std::int64_t id, const fs::path& path, Status status, int stars, std::string tags = {},
            Label label = Label::None) {
    Photo p;
    p.label = label;
    p.id = id;
    p.path = path.string();
    p.review_status = status;
    p.star_rating = stars;
    p.tags = std::move(tags);
    return p;
}

using Words = std::vector<std::string>;

// A fresh catalogue of two scanned photos, a.jpg and b.jpg, in `dir`/photos.
fs::path scan_two_photos(const fs::path& dir) {
    // The catalogue outlives a single test, so rows left by an earlier one would otherwise be
    // counted among the two photos the callers expect.
    test_support::reset_catalogue();
    const fs::path photos = dir / "photos";
    fs::create_directories(photos);
    test_support::write_image(photos / "a.jpg", test_support::pattern_image(64, 48),
                              test_support::Format::jpeg);
    test_support::write_image(photos / "b.jpg", test_support::solid_image(64, 48, {20, 90, 30}),
                              test_support::Format::jpeg);
    scanner::scan_folder(photos.string(), 5, false);
    // Callers get the folder the photos are in, not `dir`, since the sidecars are looked for
    // beside the photos.
    return photos;
}

}  // namespace

// The verdict comes first, then the tags in their own order, minus those that contradict the
// verdict or the keeper. In the second row 组内最佳 goes because the photo is not the keeper, 推荐 goes
// because it is waste, and 重复 stays, which leaves 废片 and 重复.
TEST(Sidecar, KeywordsAgreeWithTheVerdictAndTheGroupsKeeper) {
    struct Case {
        Status status;
        // `keeper` is handed to fields_of as an argument while `grouped` is set on the photo, so
        // the two can be combined freely. Being the keeper does not by itself add 组内最佳: the fourth
        // row has keeper set without that tag and expects just 精选 and 推荐.
        bool grouped, keeper;
        std::string tags;
        Words keywords;
    };
    const Case cases[] = {
        {Status::Selected, true, true, "组内最佳,推荐", {"精选", "组内最佳", "推荐"}},
        // Kept in one group, thrown out in another: the scan wrote both.
        {Status::Waste, true, false, "组内最佳,重复,推荐", {"废片", "重复"}},
        // 精选 by hand on a member the group did not keep: wanted, no duplicate.
        {Status::Selected, true, false, "重复,推荐", {"精选", "推荐"}},
        // "Keep this one" on the other member: its 组内最佳 and 重复 change places.
        {Status::Selected, true, true, "重复,推荐", {"精选", "推荐"}},
        {Status::Weak, true, true, "组内最佳,模糊,推荐", {"较差", "组内最佳", "模糊"}},
        {Status::Waste, false, false, "严重模糊,推荐", {"废片", "严重模糊"}},
    };
    for (const Case& c : cases) {
        Photo p = photo(1, "/photos/a.jpg", c.status, 3, c.tags);
        // Only grouped rows get a group name; the last row checks a photo outside any group, where
        // 推荐 still gives way to the waste verdict.
        if (c.grouped) p.name_group = "N0001";
        EXPECT_EQ(sidecar::fields_of(p, c.keeper, Language::chinese).keywords, c.keywords) << c.tags;
    }
}

TEST(Sidecar, ProfilesHaveStableKeysAndTheEarlierNamingStillWorks) {
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(sidecar::profiles().size(), 2u);
    EXPECT_EQ(sidecar::profiles()[0].profile, sidecar::Profile::Stem);  // the default
    for (const sidecar::ProfileInfo& info : sidecar::profiles()) {
        // Key and profile have to map to each other in both directions, so a key stored or typed
        // by a user leads back to the same profile.
        EXPECT_EQ(sidecar::profile_key(info.profile), info.key);
        EXPECT_EQ(sidecar::profile_from_key(info.key), info.profile);
    }
    EXPECT_EQ(sidecar::profile_key(sidecar::Profile::PerFile), "per-file");
    // The older word is accepted on the way in but not given out: "full" leads to PerFile, whose
    // own key is "per-file".
    EXPECT_EQ(sidecar::profile_from_key("full"), sidecar::Profile::PerFile);
    // An unknown key gives no value instead of falling back to the default, so the caller can tell
    // a typing mistake from a choice.
    EXPECT_EQ(sidecar::profile_from_key("whole-name"), std::nullopt);
}

// Stars become the rating one to one, and zero stars are written as an explicit "0" rather than
// left out. Waste overrides them: the last row has two stars and expects "-1". Each row also
// checks the flat keywords against their paths and the mode of a newly made file.
TEST(Sidecar, EditorsReadEveryVerdictAndStarValue) {
    struct Case {
        Status status;
        int stars;
        std::string tags;
        std::string rating;
        Words subject;
    };
    const Case cases[] = {
        {Status::Selected, 5, "组内最佳", "5", {"精选", "组内最佳"}},
        {Status::Selected, 4, "", "4", {"精选"}},
        {Status::Weak, 3, "模糊,过曝", "3", {"较差", "模糊", "过曝"}},
        {Status::Weak, 2, "", "2", {"较差"}},
        {Status::Empty, 1, "", "1", {"空镜"}},
        {Status::Selected, 0, "", "0", {"精选"}},
        // Waste is the rejected rating whatever stars the photo has.
        {Status::Waste, 2, "重复", "-1", {"废片", "重复"}},
    };
    test_support::TempDir dir("velmora-xmp-");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rating + " " + c.tags);
        const fs::path path = dir / "IMG_0001.xmp";
        // Each row reuses the same path, so without this the second row would update the first
        // row's file and the outcome would not be Created. Removing a file that is not there is no
        // error, which covers the first row.
        fs::remove(path);
        Photo p = photo(1, dir / "IMG_0001.JPG", c.status, c.stars, c.tags);
        p.similar_group = "S0001";
        // Only the first row carries this tag, and its photo has to be the keeper for the keyword
        // to survive.
        const bool keeper = c.tags == "组内最佳";
        EXPECT_EQ(sidecar::write_sidecar(path, sidecar::fields_of(p, keeper, Language::chinese)),
                  sidecar::Outcome::Created);
        const ReadBack got = read_back(path);
        EXPECT_EQ(got.rating, c.rating);
        EXPECT_EQ(got.subject, c.subject);
        Words paths;
        // Every flat keyword has a twin in the hierarchy under one common root, in the same order;
        // that root is what tells our paths from the user's.
        for (const std::string& word : c.subject) paths.push_back("Velmora|" + word);
        EXPECT_EQ(got.hierarchy, paths);
        // With no older file whose mode could be kept, the sidecar is readable by everyone and
        // writable by its owner. The mask limits the comparison to the nine read, write and
        // execute bits.
        EXPECT_EQ(
            fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    }
}

// An editor's sidecar: develop settings, a history, its own keywords, and the
// decisions of an earlier write of ours (废片, 重复).
constexpr const char* EDITORS_SIDECAR = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" x:xmptk="Editor 7.1">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:crs="http://ns.adobe.com/camera-raw-settings/1.0/"
    xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/"
    xmlns:dc="http://purl.org/dc/elements/1.1/"
    xmlns:lr="http://ns.adobe.com/lightroom/1.0/"
   xmp:ModifyDate="2026-06-12T18:00:00+02:00"
   xmp:Rating="-1"
   crs:Exposure2012="+0.35"
   crs:Temperature='5200'>
   <xmpMM:History>
    <rdf:Seq>
     <rdf:li rdf:parseType="Resource"><xmpMM:action>saved</xmpMM:action></rdf:li>
    </rdf:Seq>
   </xmpMM:History>
   <dc:subject>
    <rdf:Bag>
     <rdf:li>family</rdf:li>
     <rdf:li>废片</rdf:li>
     <rdf:li>重复</rdf:li>
     <rdf:li>R&amp;D</rdf:li>
    </rdf:Bag>
   </dc:subject>
   <lr:hierarchicalSubject>
    <rdf:Bag>
     <rdf:li>Places|Paris</rdf:li>
     <rdf:li>Velmora|废片</rdf:li>
     <rdf:li>Velmora|重复</rdf:li>
    </rdf:Bag>
   </lr:hierarchicalSubject>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
)";

// Starts from a packet holding an earlier waste verdict and ends with a selected one. The result
// is compared byte for byte, so anything reformatted, reordered or requoted on the way fails the
// test, even if a parser would see no difference.
TEST(Sidecar, UpdatesAnEditorsSidecarChangingOnlyOurFields) {
    test_support::TempDir dir("velmora-xmp-");
    const fs::path path = dir / "DSC_0042.NEF.xmp";
    write(path, EDITORS_SIDECAR);
    // This mode differs from the one a new sidecar gets, so finding it again afterwards shows that
    // it was carried over and not merely set to the default.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const xmp::Fields fields = sidecar::fields_of(
        photo(1, dir / "DSC_0042.NEF", Status::Selected, 4, "组内最佳"), true, Language::chinese);
    EXPECT_EQ(sidecar::write_sidecar(path, fields), sidecar::Outcome::Updated);

    // The expected text is made by editing the original, which leaves every byte outside the three
    // replacements as a check on the writer.
    std::string expected = EDITORS_SIDECAR;
    // Replaces the first occurrence only. The ASSERT leaves just the lambda when the text is not
    // found, so the test goes on and also fails at the comparison below.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    // The rating was an attribute and has to stay one, in the same place.
    replace("xmp:Rating=\"-1\"", "xmp:Rating=\"4\"");
    // Our old words are removed where they stand and the new ones go after the last item that is
    // kept, so the user's family and R&D stay in order. The ampersand has to remain escaped in the
    // file.
    replace("\n     <rdf:li>废片</rdf:li>\n     <rdf:li>重复</rdf:li>\n     <rdf:li>R&amp;D</rdf:li>",
            "\n     <rdf:li>R&amp;D</rdf:li>\n     <rdf:li>精选</rdf:li>\n     <rdf:li>组内最佳</rdf:li>");
    replace("<rdf:li>Velmora|废片</rdf:li>\n     <rdf:li>Velmora|重复</rdf:li>",
            "<rdf:li>Velmora|精选</rdf:li>\n     <rdf:li>Velmora|组内最佳</rdf:li>");
    // Equality here also means that xmp:ModifyDate is not advanced, the history is kept and the
    // single quotes around the temperature survive.
    EXPECT_EQ(read(path), expected);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const ReadBack got = read_back(path);
    // The parser resolves the escape, so the keyword reads as R&D here although the file holds an
    // entity.
    EXPECT_EQ(got.subject, (Words{"family", "R&D", "精选", "组内最佳"}));
    EXPECT_EQ(got.hierarchy, (Words{"Places|Paris", "Velmora|精选", "Velmora|组内最佳"}));

    // The same decisions again change nothing, not even the file's time.
    const auto written = fs::last_write_time(path);
    EXPECT_EQ(sidecar::write_sidecar(path, fields), sidecar::Outcome::Unchanged);
    // Rewriting the file with identical bytes would pass the content check; the modification time
    // shows that it was not written at all.
    EXPECT_EQ(fs::last_write_time(path), written);
    EXPECT_EQ(read(path), expected);
}

// Our keywords are written in the language of the interface that writes them,
// and a sidecar written in one language and then the other holds only the
// last one's words: ours in either language are replaced, the user's kept.
TEST(Sidecar, OurWordsFollowTheLanguageAndNeverGatherTwice) {
    // The rows run in order on one file, each starting from what the one before it left: Chinese
    // over a flat English word, English over Chinese, then Chinese over English.
    struct Case {
        Language language;
        Words subject;
    };
    const Case cases[] = {
        {Language::chinese, {"family", "精选", "组内最佳", "推荐"}},
        {Language::english, {"family", "Selected", "Keeper", "Recommended"}},
        {Language::chinese, {"family", "精选", "组内最佳", "推荐"}},
    };
    test_support::TempDir dir("velmora-xmp-");
    const fs::path path = dir / "DSC_0042.xmp";
    // An editor's sidecar with the user's keyword and a verdict an English
    // write left flat, without its path.
    write(
        path,
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
 <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">
  <dc:subject><rdf:Bag><rdf:li>family</rdf:li><rdf:li>Rejected</rdf:li></rdf:Bag></dc:subject>
 </rdf:Description></rdf:RDF></x:xmpmeta>)");
    // Verdict and tags stay the same for all three writes, so the language is the only thing that
    // changes the words.
    const Photo kept = photo(1, dir / "DSC_0042.NEF", Status::Selected, 4, "组内最佳,推荐");
    std::string first_chinese;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(language_key(c.language)));
        // Each row changes the words and so counts as an update. The first write must also
        // recognise the flat "Rejected" as ours although no path in the hierarchy marks it;
        // otherwise it would stay beside family.
        EXPECT_EQ(sidecar::write_sidecar(path, sidecar::fields_of(kept, true, c.language)),
                  sidecar::Outcome::Updated);
        const ReadBack got = read_back(path);
        EXPECT_EQ(got.subject, c.subject);
        Words ours;
        // Starts at 1 because item 0 is the user's family, which gets no path of ours.
        for (std::size_t i = 1; i < c.subject.size(); ++i) ours.push_back("Velmora|" + c.subject[i]);
        EXPECT_EQ(got.hierarchy, ours);
        // Back in Chinese, the file is the one the first Chinese write made.
        if (first_chinese.empty()) first_chinese = read(path);
        // On the first row this compares the text with itself; the third row is the real check,
        // that a detour through English leaves no trace in the bytes.
        if (c.language == Language::chinese) EXPECT_EQ(read(path), first_chinese);
    }
    // An empty scene is a verdict and a tag: one keyword in each language.
    const Photo empty = photo(2, dir / "a.jpg", Status::Empty, 1, "空镜");
    // Status::Empty and the tag 空镜 lead to the same word, which must appear once and not twice.
    // The English side checks that the merging also holds after translation.
    EXPECT_EQ(sidecar::fields_of(empty, false, Language::chinese).keywords, Words{"空镜"});
    EXPECT_EQ(sidecar::fields_of(empty, false, Language::english).keywords, Words{"Empty scene"});
}

// A label is written as editors name it; taking it off in Velmora takes out
// the one we wrote, and never one the user set or changed in an editor.
TEST(Sidecar, EditorsReadTheColourLabelAndOnlyOursIsTakenOff) {
    test_support::TempDir dir("velmora-xmp-");
    const fs::path path = dir / "DSC_0042.NEF.xmp";
    // Everything but the label is fixed, so a difference between two writes below can come only
    // from the label.
    const auto fields = [&](Label label) {
        return sidecar::fields_of(photo(1, dir / "DSC_0042.NEF", Status::Selected, 3, {}, label), false,
                                  Language::chinese);
    };
    const std::pair<Label, std::string> words[] = {{Label::Red, "Red"},
                                                   {Label::Yellow, "Yellow"},
                                                   {Label::Green, "Green"},
                                                   {Label::Blue, "Blue"},
                                                   {Label::None, ""}};
    for (const auto& [label, word] : words) {
        SCOPED_TRACE(word);
        // Starts every label from no file at all, so that the outcome is Created and no label is
        // left from the row before.
        fs::remove(path);
        EXPECT_EQ(sidecar::write_sidecar(path, fields(label)), sidecar::Outcome::Created);
        // For Label::None no label property may be written, which reads back as the empty word in
        // the last row.
        EXPECT_EQ(read_back(path).label, word);
        EXPECT_EQ(read_back(path).rating, "3");
    }

    // Put on and taken off again: the editor's sidecar as if it never had one.
    write(path, EDITORS_SIDECAR);
    EXPECT_EQ(sidecar::write_sidecar(path, fields(Label::None)), sidecar::Outcome::Updated);
    // The reference for the comparison further down: the same packet and decisions, written
    // without a label ever having been set.
    const std::string unlabelled = read(path);
    write(path, EDITORS_SIDECAR);
    EXPECT_EQ(sidecar::write_sidecar(path, fields(Label::Green)), sidecar::Outcome::Updated);
    EXPECT_EQ(read_back(path).label, "Green");
    // The label already in the file has to be recognised as up to date, or every run would rewrite
    // labelled sidecars.
    EXPECT_EQ(sidecar::write_sidecar(path, fields(Label::Green)), sidecar::Outcome::Unchanged);
    EXPECT_EQ(sidecar::write_sidecar(path, fields(Label::None)), sidecar::Outcome::Updated);
    // Equal bytes mean that removing the label also removes the note kept about it, along with any
    // line or spacing added for either.
    EXPECT_EQ(read(path), unlabelled);

    // Beside xmp:Label the writer keeps the word it wrote in a property of its own namespace. A
    // label counts as ours only while the two agree: Red with a note of Red is taken off, Red
    // without a note stays, and Purple with a note of Red stays because someone changed it since.
    const std::string note =
        "<velmora:Label xmlns:velmora=\"" + std::string(xmp::OWN_NS) + "\">Red</velmora:Label>";
    struct Case {
        const char* what;
        std::string properties;  // before the keywords
        std::string stays;
    };
    const Case cases[] = {
        {"ours, as an editor rewrote it", "<xmp:Label>Red</xmp:Label>" + note, ""},
        {"the user's", "<xmp:Label>Red</xmp:Label>", "Red"},
        {"changed in an editor since ours", "<xmp:Label>Purple</xmp:Label>" + note, "Purple"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string packet = EDITORS_SIDECAR;
        // Puts the properties inside the description, where both the label and our note are
        // expected as elements.
        packet.insert(packet.find("<dc:subject>"), c.properties);
        write(path, packet);
        EXPECT_EQ(sidecar::write_sidecar(path, fields(Label::None)), sidecar::Outcome::Updated);
        EXPECT_EQ(read_back(path).label, c.stays);
        // The note has to go in every row, also where the label itself stays. A note left beside
        // the user's Purple would make that label look like ours if it were ever set to Red.
        EXPECT_EQ(read(path).find("velmora:Label"), std::string::npos) << read(path);
        // The attribute keeps its single quotes, so a neighbour of the edited elements is not
        // rewritten in another style.
        EXPECT_NE(read(path).find("crs:Temperature='5200'"), std::string::npos);
    }
}

// Packets that lack some or all of our properties, or hold them in an unusual but valid form.
// Missing parts have to be added, and existing ones edited in the form they already have.
TEST(Sidecar, AddsOurFieldsWhereAnEditorHasNone) {
    struct Case {
        const char* name;
        std::string packet;
        // A piece of the text expected after the write, which shows where and in which form our
        // values were put, something the parsed values cannot tell.
        const char* kept;
    };
    // The first row keeps the rating an element, and its Red label stays because no note marks it
    // as ours. The second binds other prefixes to the same namespaces, so properties must be
    // matched by namespace and the empty bag opened up. The third has a self-closed rdf:RDF, which
    // has to be opened to take a description.
    const Case cases[] = {
        {"rating as an element, no keywords",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" "
         "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Rating>2</xmp:Rating>"
         "<xmp:Label>Red</xmp:Label></rdf:Description></rdf:RDF></x:xmpmeta>",
         "<xmp:Rating>3</xmp:Rating><xmp:Label>Red</xmp:Label>"},
        {"other prefixes, an empty bag",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
         "xmlns:k=\"http://purl.org/dc/elements/1.1/\" xmlns:p=\"http://ns.adobe.com/xap/1.0/\" "
         "p:Rating=\"1\">"
         "<k:subject><rdf:Bag/></k:subject></rdf:Description></rdf:RDF>",
         "xmlns:p=\"http://ns.adobe.com/xap/1.0/\" p:Rating=\"3\"><k:subject><rdf:Bag>"},
        {"no description at all", "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"},
    };
    test_support::TempDir dir("velmora-xmp-");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "a.xmp";
        write(path, c.packet);
        // The same photo for all three packets: whatever the starting form, the parsed result must
        // be the same three stars and two keywords.
        EXPECT_EQ(
            sidecar::write_sidecar(path, sidecar::fields_of(photo(1, dir / "a.jpg", Status::Weak, 3, "模糊"),
                                                            false, Language::chinese)),
            sidecar::Outcome::Updated);
        const ReadBack got = read_back(path);
        EXPECT_EQ(got.rating, "3");
        EXPECT_EQ(got.subject, (Words{"较差", "模糊"}));
        EXPECT_EQ(got.hierarchy, (Words{"Velmora|较差", "Velmora|模糊"}));
        EXPECT_NE(read(path).find(c.kept), std::string::npos) << read(path);
    }
}

// A user's keyword written as one plain value rather than a list stays, as
// the first item of the list ours go into; an earlier one of ours goes.
TEST(Sidecar, APlainKeywordBecomesTheFirstItemOfTheList) {
    // Wraps the given subject in a packet whose hierarchy is a plain value too, so both properties
    // have to be turned into lists. There is no rating in it, so that has to be added as well.
    const auto packet = [](const std::string& subject) {
        return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
               " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
               "    xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\">\n"
               "   " +
               subject +
               "\n"
               "   <lr:hierarchicalSubject>Places|Alps &amp; Co</lr:hierarchicalSubject>\n"
               "  </rdf:Description>\n"
               " </rdf:RDF>\n"
               "</x:xmpmeta>\n";
    };
    struct Case {
        std::string subject;
        Words read;
    };
    // The user's word is kept, our earlier 较差 is dropped although it is no list item, and an empty
    // element adds no empty keyword.
    const Case cases[] = {
        {"<dc:subject>UserKeyword-Landscape</dc:subject>", {"UserKeyword-Landscape", "精选", "推荐"}},
        {"<dc:subject>较差</dc:subject>", {"精选", "推荐"}},
        {"<dc:subject/>", {"精选", "推荐"}},
    };
    test_support::TempDir dir("velmora-xmp-");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        const fs::path path = dir / "a.xmp";
        write(path, packet(c.subject));
        const xmp::Fields fields = sidecar::fields_of(photo(1, dir / "a.jpg", Status::Selected, 4, "推荐"),
                                                      false, Language::chinese);
        EXPECT_EQ(sidecar::write_sidecar(path, fields), sidecar::Outcome::Updated);
        const ReadBack got = read_back(path);
        EXPECT_EQ(got.subject, c.read);
        // The plain path becomes the first item of its own list and its ampersand survives the
        // move without being escaped twice.
        EXPECT_EQ(got.hierarchy, (Words{"Places|Alps & Co", "Velmora|精选", "Velmora|推荐"}));
        EXPECT_EQ(got.rating, "4");
        // The line expected ahead of 精选. In the second and third rows 精选 is itself the first item,
        // so nothing comes before it.
        const std::string first =
            c.read.front() == "精选" ? "" : "     <rdf:li>" + c.read.front() + "</rdf:li>\n";
        // The packet indents by one space a level, and a one-line value has to be spread out to
        // match: the property at three spaces, its bag at four, the items at five.
        EXPECT_NE(
            read(path).find("   <dc:subject>\n    <rdf:Bag>\n" + first + "     <rdf:li>精选</rdf:li>\n"),
            std::string::npos)
            << read(path);
        EXPECT_EQ(read(path).find("较差"), std::string::npos) << read(path);
        // The list just made has to be recognised as it stands, so a second run does not convert
        // or add anything again.
        EXPECT_EQ(sidecar::write_sidecar(path, fields), sidecar::Outcome::Unchanged);
    }
}

// Every rdf:RDF of a packet says the same, whichever one a reader takes.
TEST(Sidecar, EveryDescriptionListOfAPacketIsEdited) {
    test_support::TempDir dir("velmora-xmp-");
    const std::string list =
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
        "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"4\">\n"
        "   <dc:subject><rdf:Bag><rdf:li>family</rdf:li><rdf:li>精选</rdf:li></rdf:Bag></dc:subject>\n"
        "  </rdf:Description>\n"
        " </rdf:RDF>\n";
    const fs::path path = dir / "a.xmp";
    // Two identical rdf:RDF elements in one packet, both holding a rating and an earlier verdict
    // of ours that have to change.
    write(path, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n" + list + list + "</x:xmpmeta>\n");
    const xmp::Fields fields =
        sidecar::fields_of(photo(1, dir / "a.jpg", Status::Waste, 4), false, Language::chinese);
    EXPECT_EQ(sidecar::write_sidecar(path, fields), sidecar::Outcome::Updated);
    const std::string text = read(path);
    // Searched in the raw text because the parsed view gives one value for each property and could
    // hide a stale copy in the other element.
    EXPECT_EQ(text.find("Rating=\"4\""), std::string::npos) << text;
    EXPECT_EQ(text.find("精选"), std::string::npos) << text;
    const ReadBack got = read_back(path);
    // The photo still has four stars; the waste verdict turns them into the rejected rating.
    EXPECT_EQ(got.rating, "-1");
    EXPECT_EQ(got.subject, (Words{"family", "废片"}));
    EXPECT_EQ(sidecar::write_sidecar(path, fields), sidecar::Outcome::Unchanged);
}

// New lines follow the file's own line ends and indentation, and a sidecar
// that already says what we would write is never rewritten.
TEST(Sidecar, WritesInTheFilesOwnLayoutAndOnlyWhenSomethingChanged) {
    // The starting text together with the rules its rewritten form must still follow, so one
    // checker serves all layouts.
    struct Case {
        const char* name;
        std::string packet;
        std::string newline;  // what every line ends with; "" when the packet is one line
        char indent;          // what every line's indentation is made of
    };
    const std::string rdf = "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"";
    const std::string ns =
        " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
    const std::string bag = "<rdf:Bag><rdf:li>family</rdf:li><rdf:li>较差</rdf:li></rdf:Bag>";
    // Builds a packet from parts whose leading '>' characters give the depth. With a tab as unit,
    // ">>><dc:subject>" becomes three tabs and the tag, then the newline. The markers are cut off,
    // so the same parts can be laid out with any unit and line end.
    const auto lines = [](std::vector<std::string> parts, const std::string& newline,
                          const std::string& unit) {
        std::string out;
        for (const std::string& part : parts) {
            std::size_t depth = 0;
            while (part[depth] == '>') ++depth;
            for (std::size_t i = 0; i < depth; ++i) out += unit;
            out += part.substr(depth) + newline;
        }
        return out;
    };
    const std::vector<std::string> layered = {
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">",
        "><rdf:RDF " + rdf + ">",
        ">><rdf:Description rdf:about=\"\"" + ns + " xmp:Rating=\"2\">",
        ">>><dc:subject>",
        ">>>><rdf:Bag>",
        ">>>>><rdf:li>family</rdf:li>",
        ">>>>><rdf:li>较差</rdf:li>",
        ">>>></rdf:Bag>",
        ">>></dc:subject>",
        ">></rdf:Description>",
        "></rdf:RDF>",
        "</x:xmpmeta>",
    };
    std::vector<std::string> side_by_side = layered;
    side_by_side[5] = ">>>>><rdf:li>family</rdf:li>\t<rdf:li>较差</rdf:li>";
    side_by_side.erase(side_by_side.begin() + 6);
    const Case cases[] = {
        {"tabs", lines(layered, "\n", "\t"), "\n", '\t'},
        {"two items on one tab-indented line", lines(side_by_side, "\n", "\t"), "\n", '\t'},
        {"CRLF", lines(layered, "\r\n", "  "), "\r\n", ' '},
        {"one line",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF " + rdf + "><rdf:Description rdf:about=\"\"" + ns +
             " xmp:Rating=\"2\"><dc:subject>" + bag + "</dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>",
         "", ' '},
    };
    // Walks the text line by line and checks the line end and leading whitespace of each, so a
    // single added line in another style is enough to fail.
    const auto check_layout = [](const Case& c, const std::string& text) {
        std::size_t line = 0;
        // Runs one step past the last character, so a final line without a line break is checked
        // as well; the guards below keep that step from reading beyond the text.
        for (std::size_t at = 0; at <= text.size(); ++at) {
            if (at < text.size() && text[at] != '\n') continue;
            if (at < text.size()) {
                EXPECT_FALSE(c.newline.empty()) << "a line break in " << text;
                // True on both sides or on neither: a carriage return has to come before the line
                // break exactly when the packet uses CRLF.
                EXPECT_EQ(c.newline == "\r\n", at > 0 && text[at - 1] == '\r') << "line " << line;
            }
            // Looks only at the whitespace that opens the line; tabs or spaces between two
            // elements further along are left out.
            for (std::size_t i = line; i < at && (text[i] == ' ' || text[i] == '\t'); ++i)
                EXPECT_EQ(text[i], c.indent) << "line " << text.substr(line, at - line);
            line = at + 1;
        }
        // Catches a carriage return anywhere in the text, not just ahead of a line break where the
        // loop looks.
        if (c.newline != "\r\n") {
            EXPECT_EQ(text.find('\r'), std::string::npos);
        }
    };
    test_support::TempDir dir("velmora-xmp-");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "a.xmp";
        write(path, c.packet);
        // Twice each: the second finds nothing to do.
        for (const Photo& p : {photo(1, dir / "a.jpg", Status::Selected, 4, "组内最佳"),
                               photo(1, dir / "a.jpg", Status::Weak, 2, "模糊")}) {
            const xmp::Fields fields = sidecar::fields_of(p, false, Language::chinese);
            // The second photo starts from the file as the first left it, so replacing our own
            // freshly added words is checked as well. Both writes change the rating: from 2 to 4,
            // then back to 2.
            EXPECT_EQ(sidecar::write_sidecar(path, fields), sidecar::Outcome::Updated);
            const std::string written = read(path);
            check_layout(c, written);
            EXPECT_EQ(sidecar::write_sidecar(path, fields), sidecar::Outcome::Unchanged);
            EXPECT_EQ(read(path), written);
            const ReadBack got = read_back(path);
            EXPECT_EQ(got.subject.front(), "family");
            // Taken from the fields instead of spelled out, because the two photos end in
            // different words.
            EXPECT_EQ(got.hierarchy.back(), "Velmora|" + fields.keywords.back());
        }
    }
}

// Keywords or a rating in a form that is not a plain value or a list, with the
// XMP namespaces declared around it.
std::string described(const std::string& inside, const std::string& attributes = {}) {
    // The pieces are joined as raw XML without escaping. `attributes` follows the last namespace
    // declaration directly, so it has to begin with a space, as in " dc:subject=\"family\"".
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"" +
           attributes + ">" + inside + "</rdf:Description></rdf:RDF></x:xmpmeta>\n";
}

// Every row makes something at the path that write_sidecar must refuse. The refusal has to be an
// exception naming the file and the reason, and the file's bytes, mode and links must be as they
// were.
TEST(Sidecar, LeavesWhatItCannotReadAsItIs) {
    test_support::TempDir dir("velmora-xmp-");
    // These two are the far ends of the symbolic link and the hard link below. They have to exist
    // before the rows run, and are looked at again after the loop.
    write(dir / "target.txt", "not ours");
    write(dir / "linked.xmp", EDITORS_SIDECAR);
    // Turns a packet into a maker function. The packet is captured by value because the function
    // runs later, in the loop, when the argument is gone.
    const auto text = [](std::string packet) { return [packet](const fs::path& p) { write(p, packet); }; };
    struct Case {
        const char* name;
        // Makes the obstacle at the given path. A function rather than a text, since some rows
        // need a folder, a link or a changed mode.
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"not XML", text("<x:xmpmeta><rdf:RDF>"), "not well-formed XML"},
        {"XML without XMP", text("<notes>keep</notes>"), "no XMP"},
        {"UTF-16", text(std::string("<\0x\0/\0>\0", 8)), "not UTF-8"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file"},
        {"a link", [&](const fs::path& p) { fs::create_symlink(dir / "target.txt", p); },
         "not a regular file"},
        // Entities would be expanded where they stand and written back as
        // references, so a packet with a document type is not ours to edit.
        {"an entity holding the rating",
         text("<!DOCTYPE x [<!ENTITY r \"<xmp:Rating>2</xmp:Rating>\">]>\n" + described("&r;")), "DOCTYPE"},
        {"an entity holding the keywords",
         text("<!DOCTYPE x [<!ENTITY k \"<dc:subject><rdf:Bag><rdf:li>family</rdf:li></rdf:Bag>"
              "</dc:subject>\">]>\n" +
              described("&k;")),
         "DOCTYPE"},
        {"a document type without entities", text("<!DOCTYPE x>\n" + described("")), "DOCTYPE"},
        {"keywords pointing elsewhere", text(described("<dc:subject rdf:resource=\"urn:keywords:1\"/>")),
         "rdf:resource"},
        {"keywords as an attribute", text(described("", " dc:subject=\"family\"")), "attribute"},
        {"keywords as a structure",
         text(
             described("<dc:subject><rdf:Description><dc:title>x</dc:title></rdf:Description></dc:subject>")),
         "structure"},
        {"a rating holding markup", text(described("<xmp:Rating><b>2</b></xmp:Rating>")), "xmp:Rating"},
        // A sidecar just under the largest we read, which our fields would
        // take past it: the next run could not read what this one wrote.
        {"grown too large",
         [](const fs::path& p) {
             const std::string packet = described("");
             // The comment marks take 7 of the 8 bytes subtracted, so the file is 16777215 bytes,
             // one short of 16 MiB. It can still be read, but any added field takes it over the
             // limit, so the refusal has to come from the size of the result.
             write(p, packet + "<!--" + std::string((16 << 20) - packet.size() - 8, ' ') + "-->");
         },
         "16 MB"},
        // Rewriting these would change who may write them, or split one
        // file from its other name.
        {"read-only",
         [](const fs::path& p) {
             write(p, EDITORS_SIDECAR);
             // Set after the content is written, since an ordinary user could not open the file
             // for writing once it is read-only.
             fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "read-only"},
        {"hard-linked", [&](const fs::path& p) { fs::create_hard_link(dir / "linked.xmp", p); }, "hard link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's name becomes the file name, which the checks after the loop rely on for "a
        // link.xmp" and "hard-linked.xmp".
        const fs::path path = dir / (std::string(c.name) + ".xmp");
        c.make(path);
        // symlink_status does not follow links, so the symbolic link counts as not regular, just
        // like the folder, and their content is not read. The hard link is an ordinary file and is
        // compared like the rest.
        const bool regular = fs::is_regular_file(fs::symlink_status(path));
        const std::string before = regular ? read(path) : "";
        const auto mode = fs::symlink_status(path).permissions();
        try {
            sidecar::write_sidecar(path, sidecar::fields_of(photo(1, dir / "a.jpg", Status::Waste, 0), false,
                                                            Language::chinese));
            // Reached only if nothing was thrown. The row then fails with the written text as
            // evidence, and the loop goes on to the next.
            ADD_FAILURE() << "written: " << (regular ? read(path) : "");
        } catch (const std::runtime_error& e) {
            // Other failures, std::system_error among them, are runtime errors too, so the reason
            // in the message is what shows that the right check refused the file.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(path.filename().string()), std::string::npos) << e.what();
        }
        if (regular) {
            EXPECT_EQ(read(path), before);
            EXPECT_EQ(fs::symlink_status(path).permissions(), mode);
        }
    }
    // Replacing the path would have turned the link into a file, and writing through it would have
    // changed the target; both are ruled out here.
    EXPECT_TRUE(fs::is_symlink(dir / "a link.xmp"));
    EXPECT_EQ(read(dir / "target.txt"), "not ours");
    // Both names must still lead to one file. Putting a new file in place of one name would part
    // them and bring the link count from 2 down to 1.
    EXPECT_TRUE(fs::equivalent(dir / "linked.xmp", dir / "hard-linked.xmp"));
    EXPECT_EQ(fs::hard_link_count(dir / "linked.xmp"), 2u);
}

// A file that belongs to someone else keeps its owner and group when its
// sidecar is rewritten (only a superuser's run can write such a file).
TEST(Sidecar, ARewriteKeepsTheOwnerAndGroup) {
    // Giving a file to another user needs the superuser's rights, so an ordinary run skips the
    // test instead of failing it.
    if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
    test_support::TempDir dir("velmora-xmp-");
    const fs::path path = dir / "a.xmp";
    write(path, EDITORS_SIDECAR);
    // The ids are passed as numbers and need no matching account. What matters is that they differ
    // from those of the running superuser, which a newly made file would get.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(sidecar::write_sidecar(path, sidecar::fields_of(photo(1, dir / "a.jpg", Status::Selected, 3),
                                                              false, Language::chinese)),
              sidecar::Outcome::Updated);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    // Shows that the file really was rewritten; an untouched one would have kept its owner as
    // well.
    EXPECT_EQ(read_back(path).rating, "3");
}

TEST(Sidecar, AWriteThatFailsHalfwayLeavesTheOldFileWhole) {
    test_support::TempDir dir("velmora-xmp-");
    const fs::path path = dir / "DSC_0042.NEF.xmp";
    write(path, EDITORS_SIDECAR);
    // The file system refuses every byte past the 200th, so the new sidecar
    // breaks off partway through.
    std::signal(SIGXFSZ, SIG_IGN);
    // The old limit is kept to be put back, as it applies to the whole process and not just to
    // this test. SIGXFSZ is ignored meanwhile because its default action ends the process;
    // ignored, the write fails with an error that can be reported.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard one stays, so an ordinary user can raise the soft
    // limit again afterwards.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // EXPECT rather than ASSERT, so that a missing exception does not end the test before the
    // limit is restored.
    EXPECT_THROW(
        sidecar::write_sidecar(path, sidecar::fields_of(photo(1, dir / "DSC_0042.NEF", Status::Selected, 5),
                                                        false, Language::chinese)),
        std::system_error);
    // Has to come before anything else writes a file, as every write by this process is held to
    // the 200 bytes until then.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(read(path), EDITORS_SIDECAR);
    // The folder may hold the sidecar and nothing else, so a partly written file has to be removed
    // when the write fails.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary is left beside it";
}

TEST(Sidecar, BesideOriginalsOnePerPhotoNeverAPhotoTouched) {
    test_support::TempDir dir("velmora-xmp-");
    // The photos are plain text naming themselves, so the check at the end of the test would
    // notice one that was overwritten or mixed up with another.
    for (const char* name : {"IMG_1.JPG", "IMG_1.PNG", "IMG_2.JPG", "IMG_2.DNG", "IMG_3.JPG", "IMG_3.CR2"})
        write(dir / name, std::string("photo ") + name);
    write(dir / "IMG_3.xmp", EDITORS_SIDECAR);
    Photo pair = photo(5, dir / "IMG_3.JPG", Status::Selected, 5);
    // A RAW+JPEG pair is one row: the JPEG is its path and the RAW file a companion, so both share
    // one verdict and one rating.
    pair.companions = {(dir / "IMG_3.CR2").string()};
    // The rows cover two photos sharing a stem, a JPEG and a RAW file as separate rows sharing a
    // stem, a true pair, and a photo with no file on disk.
    const std::vector<Photo> rows = {photo(1, dir / "IMG_1.JPG", Status::Selected, 4),
                                     photo(2, dir / "IMG_1.PNG", Status::Weak, 2),
                                     photo(3, dir / "IMG_2.JPG", Status::Selected, 3),
                                     photo(4, dir / "IMG_2.DNG", Status::Waste, 1),
                                     pair,
                                     photo(6, dir / "gone.JPG", Status::Selected, 5)};

    const sidecar::SidecarPlan stem = sidecar::plan_beside_originals(rows, {sidecar::Profile::Stem});
    std::vector<std::string> names;
    for (const auto& s : stem.sidecars) names.push_back(s.path.filename().string());
    // A RAW file keeps a shared name, else the first photo does.
    EXPECT_EQ(names, (Words{"IMG_1.xmp", "IMG_2.xmp", "IMG_3.xmp"}));
    ASSERT_EQ(stem.refused.size(), 3u);
    // IMG_1.PNG loses its name to the earlier IMG_1.JPG. IMG_2.JPG comes first but loses to
    // IMG_2.DNG, a RAW file. gone.JPG is refused because there is no such photo to put a sidecar
    // beside.
    EXPECT_EQ(stem.refused[0].file, rows[1].path);
    EXPECT_EQ(stem.refused[1].file, rows[2].path);
    EXPECT_EQ(stem.refused[2].file, rows[5].path);
    // The dry run writes nothing and says what the write then does.
    const sidecar::SidecarReport planned = sidecar::write_planned(stem, sidecar::Mode::DryRun);
    EXPECT_EQ(planned.created, (std::vector<fs::path>{dir / "IMG_1.xmp", dir / "IMG_2.xmp"}));
    EXPECT_EQ(planned.updated, (std::vector<fs::path>{dir / "IMG_3.xmp"}));
    // IMG_3.xmp was there before, so the dry run lists it as an update, and it too must be
    // unchanged after the planning.
    EXPECT_FALSE(fs::exists(dir / "IMG_1.xmp"));
    EXPECT_EQ(read(dir / "IMG_3.xmp"), EDITORS_SIDECAR);

    const sidecar::SidecarReport report = sidecar::write_planned(stem);
    // The real run must give the same lists in the same order as the dry run, or its preview could
    // not be relied on.
    EXPECT_EQ(report.created, planned.created);
    EXPECT_EQ(report.updated, planned.updated);
    EXPECT_TRUE(report.failures.empty());
    // The rating of the RAW file, which is waste, and not the three stars of the JPEG that was
    // refused the shared name.
    EXPECT_EQ(read_back(dir / "IMG_2.xmp").rating, "-1");
    EXPECT_EQ(read_back(dir / "IMG_3.xmp").rating, "5");
    EXPECT_NE(read(dir / "IMG_3.xmp").find("crs:Exposure2012=\"+0.35\""), std::string::npos);

    // Per file, every file its own, the JPEG of the RAW+JPEG pair too.
    const sidecar::SidecarPlan per_file = sidecar::plan_beside_originals(rows, {sidecar::Profile::PerFile});
    names.clear();
    for (const auto& s : per_file.sidecars) names.push_back(s.path.filename().string());
    EXPECT_EQ(names, (Words{"IMG_1.JPG.xmp", "IMG_1.PNG.xmp", "IMG_2.JPG.xmp", "IMG_2.DNG.xmp",
                            "IMG_3.JPG.xmp", "IMG_3.CR2.xmp"}));
    // With the whole file name kept, no two photos compete for a sidecar, so only the photo
    // without a file is left over.
    ASSERT_EQ(per_file.refused.size(), 1u);
    EXPECT_EQ(per_file.refused[0].file, rows[5].path);
    // All six are new, although IMG_3.xmp exists: a sidecar under the other naming is neither
    // taken over nor counted.
    EXPECT_EQ(sidecar::write_planned(per_file).created.size(), 6u);
    // Both files of the pair carry the rating of their one row.
    EXPECT_EQ(read_back(dir / "IMG_3.JPG.xmp").rating, "5");
    EXPECT_EQ(read_back(dir / "IMG_3.CR2.xmp").rating, "5");
    EXPECT_EQ(read_back(dir / "IMG_2.DNG.xmp").rating, "-1");

    for (const char* name : {"IMG_1.JPG", "IMG_1.PNG", "IMG_2.JPG", "IMG_2.DNG", "IMG_3.JPG", "IMG_3.CR2"})
        EXPECT_EQ(read(dir / name), std::string("photo ") + name);
}

// Exports the same two rows once for each profile and once without sidecars. The sidecars have to
// follow the names of the copies, with the id in front, and not the names of the originals.
TEST(Sidecar, ExportWritesThemBesideTheCopiesInEitherProfile) {
    test_support::reset_catalogue();
    db::init_db();
    test_support::TempDir source("velmora-xmp-src-");
    test_support::TempDir out("velmora-xmp-out-");
    write(source / "a.JPG", "a");
    write(source / "b.JPG", "b");
    write(source / "b.NEF", "raw");
    Photo pair = photo(8, source / "b.JPG", Status::Waste, 1);
    pair.companions = {(source / "b.NEF").string()};
    const std::vector<Photo> rows = {photo(7, source / "a.JPG", Status::Selected, 5, "推荐"), pair};
    struct Case {
        sidecar::Profile profile;
        Words sidecars;  // a's, then the pair's
    };
    // A name is the id padded to four digits, an underscore and the photo's name: id 7 and a.JPG
    // give 0007_a.xmp by stem and 0007_a.JPG.xmp per file. The pair needs one sidecar by stem but
    // two per file.
    for (const Case& c :
         {Case{sidecar::Profile::Stem, {"0007_a.xmp", "0008_b.xmp"}},
          Case{sidecar::Profile::PerFile, {"0007_a.JPG.xmp", "0008_b.JPG.xmp", "0008_b.NEF.xmp"}}}) {
        // A folder for each profile, so the count of its entries is not mixed up with the other
        // export.
        const fs::path target = out / std::string(sidecar::profile_key(c.profile));
        const exporting::ExportReport report =
            exporting::copy_batches({{rows, target, sidecar::Options{c.profile}}});
        // Three files from two photos, the RAW companion being the third. Sidecars have a count of
        // their own and do not raise this one.
        EXPECT_EQ(report.copied, 3);
        EXPECT_EQ(report.photos, 2);
        EXPECT_EQ(report.raw_files, 1);
        EXPECT_EQ(report.sidecars, static_cast<int>(c.sidecars.size()));
        EXPECT_TRUE(report.failures.empty());
        EXPECT_EQ(read_back(target / c.sidecars[0]).rating, "5");
        EXPECT_EQ(read_back(target / c.sidecars[0]).subject, (Words{"精选", "推荐"}));
        // Skips a's sidecar at index 0; the rest belong to the waste pair, so they all say
        // rejected whichever file they stand for.
        for (std::size_t i = 1; i < c.sidecars.size(); ++i)
            EXPECT_EQ(read_back(target / c.sidecars[i]).rating, "-1");
        // The three copies and the sidecars, so 5 entries by stem and 6 per file; anything else
        // left in the folder fails the test.
        EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()),
                  3 + static_cast<long>(c.sidecars.size()));
    }
    // Without the option an export writes no sidecar.
    const fs::path plain = out / "plain";
    EXPECT_EQ(exporting::copy_batches({{rows, plain}}).sidecars, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(plain), fs::directory_iterator()), 3);
}

TEST(Sidecar, TheCommandLineWritesBesideOriginalsAndExports) {
    test_support::TempDir dir("velmora-xmp-cli-");
    // The command line works from the catalogue, so real images have to be scanned first rather
    // than rows made up in memory.
    const fs::path photos = scan_two_photos(dir.path());
    const auto quoted = [](const fs::path& p) { return "'" + p.string() + "'"; };
    using test_support::cli;

    // A dry run names what it would do and writes nothing.
    const auto plan = cli("xmp --naming full --dry-run --json");
    ASSERT_EQ(plan.status, 0) << plan.out;
    const auto planned = nlohmann::json::parse(plan.out);
    EXPECT_EQ(planned["create"].size(), 2u);
    EXPECT_EQ(planned["update"].size(), 0u);
    EXPECT_FALSE(fs::exists(photos / "a.jpg.xmp"));

    // --naming, the earlier form, names the same profiles.
    EXPECT_EQ(cli("xmp --profile per-file --dry-run --json").out, plan.out);
    // Leaving the profile out has to mean stem, so both calls plan the same files.
    EXPECT_EQ(nlohmann::json::parse(cli("xmp --profile stem --dry-run --json").out)["create"],
              nlohmann::json::parse(cli("xmp --dry-run --json").out)["create"]);

    const auto wrote = cli("xmp --naming full --json");
    ASSERT_EQ(wrote.status, 0) << wrote.out;
    // A real run reports numbers under "created", while the dry run above lists paths under
    // "create"; the keys are not interchangeable.
    EXPECT_EQ(nlohmann::json::parse(wrote.out)["created"], 2);
    EXPECT_TRUE(fs::exists(photos / "a.jpg.xmp"));
    EXPECT_TRUE(fs::exists(photos / "b.jpg.xmp"));
    EXPECT_EQ(nlohmann::json::parse(cli("xmp --naming full --json").out)["unchanged"], 2);

    const auto listed = nlohmann::json::parse(cli("list --json").out);
    const std::int64_t first = listed[0]["id"];
    const fs::path out = dir / "out";
    const auto exported = cli("export --ids " + std::to_string(first) + " --to " + quoted(out) + " --xmp");
    EXPECT_EQ(exported.status, 0) << exported.out;
    // Rebuilds the name of the copy: id 1 and a.jpg give "0001_a.jpg". This works for ids of up to
    // four digits, since the number of zeros is 4 minus the length of the id.
    const std::string copy = std::to_string(first).insert(0, 4 - std::to_string(first).size(), '0') + "_" +
                             listed[0]["name"].get<std::string>();
    EXPECT_TRUE(fs::exists(out / "手动勾选" / copy));
    // The sidecar replaces the extension, as stem is the profile when none is named. Cutting four
    // characters fits ".jpg".
    EXPECT_TRUE(fs::exists(out / "手动勾选" / (copy.substr(0, copy.size() - 4) + ".xmp")));

    // Mistakes are refused before anything is made.
    const fs::path other = dir / "other";
    EXPECT_EQ(cli("export --ids 999 --to " + quoted(other)).status, 2);
    EXPECT_EQ(cli("export --naming full --to " + quoted(other)).status, 2);
    EXPECT_EQ(cli("export --ids 1 --view all --to " + quoted(other)).status, 2);
    EXPECT_EQ(cli("xmp --ids 999").status, 2);
    // The older word belongs to --naming alone; --profile refuses it, and the next line shows that
    // the two options cannot be given together.
    EXPECT_EQ(cli("xmp --profile full").status, 2);
    EXPECT_EQ(cli("xmp --profile stem --naming full").status, 2);
    EXPECT_EQ(cli("export --profile per-file --to " + quoted(other)).status, 2);
    EXPECT_EQ(cli("export --keepers --to " + quoted(other)).status, 2);
    // All the refused exports above name this one folder, so a single check shows that none of
    // them got as far as making it.
    EXPECT_FALSE(fs::exists(other));
}

// A sidecar that cannot be written is named with its reason, left as it was,
// and the others are written; the dry run says the same beforehand.
TEST(Sidecar, TheCommandLineReportsWhatItLeavesAloneAndItsDryRunSaysTheSame) {
    test_support::reset_catalogue();
    test_support::TempDir dir("velmora-xmp-cli-");
    const fs::path photos = dir / "photos";
    fs::create_directories(photos);
    // 252 bytes: the photo's name fits a file name, its whole name and ".xmp" do not.
    const std::string long_name = std::string(248, 'L') + ".jpg";
    // c_str() gives the three names one type, which the braced list needs. With ".xmp" added the
    // long name comes to 256 bytes, one more than the 255 the report names.
    for (const std::string name : {"a.jpg", "b.jpg", long_name.c_str()})
        test_support::write_image(photos / name, test_support::pattern_image(64, 48),
                                  test_support::Format::jpeg);
    scanner::scan_folder(photos.string(), 5, false);
    const fs::path locked = photos / "a.jpg.xmp";
    write(locked, EDITORS_SIDECAR);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    using test_support::cli;

    const auto plan = cli("xmp --naming full --dry-run --json");
    // Status 1 says the run went through but left something alone, as opposed to 2 for a mistake
    // on the command line. The dry run has to return it too.
    EXPECT_EQ(plan.status, 1) << plan.out;
    const auto planned = nlohmann::json::parse(plan.out);
    EXPECT_EQ(planned["create"], nlohmann::json::array({(photos / "b.jpg.xmp").string()}));
    EXPECT_EQ(planned["update"].size(), 0u);
    // The read-only sidecar and the name that is too long. Both have to be found without trying to
    // write.
    ASSERT_EQ(planned["failures"].size(), 2u) << plan.out;
    EXPECT_FALSE(fs::exists(photos / "b.jpg.xmp"));

    const auto run = cli("xmp --naming full --json");
    EXPECT_EQ(run.status, 1) << run.out;
    const auto ran = nlohmann::json::parse(run.out);
    EXPECT_EQ(ran["created"], 1);
    // Compares the whole entries, so files, reasons and order must agree between the dry run and
    // the real one.
    EXPECT_EQ(ran["failures"], planned["failures"]);
    EXPECT_TRUE(fs::exists(photos / "b.jpg.xmp"));
    EXPECT_EQ(read(locked), EDITORS_SIDECAR);
    // Three photos, the read-only sidecar and b's new one. A temporary left behind by either
    // failure would make it more.
    EXPECT_EQ(std::distance(fs::directory_iterator(photos), fs::directory_iterator()), 5);

    const auto told = cli("xmp --naming full", true);
    EXPECT_EQ(told.status, 1);
    EXPECT_NE(told.out.find("a.jpg.xmp is read-only"), std::string::npos) << told.out;
    EXPECT_NE(told.out.find("255 bytes"), std::string::npos) << told.out;
    // This is the second real run: b's sidecar is already up to date, and the two failures are in
    // none of the three counts.
    EXPECT_NE(told.out.find("created 0, updated 0 and left 1 unchanged"), std::string::npos) << told.out;
}

// "update" counts only a sidecar whose rating or keywords would change: an
// editor that sorted our keywords in the list (they are a set) left it up to
// date, and so does a second run.
TEST(Sidecar, TheDryRunCountsAnUpToDateSidecarAsUnchanged) {
    test_support::TempDir dir("velmora-xmp-cli-");
    const fs::path photos = scan_two_photos(dir.path());
    using test_support::cli;
    // Runs the command afresh at each call, so every result shows the files and the catalogue as
    // they are at that moment.
    const auto dry_run = [&] {
        const auto run = cli("xmp --dry-run --json");
        EXPECT_EQ(run.status, 0) << run.out;
        return nlohmann::json::parse(run.out);
    };
    // Looks ids up by name instead of assuming an order, and keeps them as text because they are
    // pasted into commands.
    std::map<std::string, std::string> id_of;
    for (const auto& row : nlohmann::json::parse(cli("list --json").out))
        id_of[row["name"]] = std::to_string(row["id"].get<int>());
    ASSERT_EQ(cli("xmp").status, 0);
    EXPECT_EQ(dry_run()["unchanged"].size(), 2u);

    // b's keywords in the other order, as an editor that sorts them writes them back.
    cli("set " + id_of["b.jpg"] + " --status waste");
    // Writes the new verdict into b's sidecar, so that the swap below finds 废片 in it and the order
    // is the only difference left to the catalogue.
    ASSERT_EQ(cli("xmp").status, 0);
    const fs::path b = photos / "b.xmp";
    std::string text = read(b);
    // Once for the flat list and once for the paths, which an editor would sort alike. The opening
    // tag is part of the searched text, so the empty prefix does not match a path.
    for (const std::string prefix : {"", "Velmora|"}) {
        const std::string first = "<rdf:li>" + prefix + "废片</rdf:li>";
        const std::size_t at = text.find(first);
        ASSERT_NE(at, std::string::npos) << text;
        // Takes the item after 废片, so each list needs another item following it; the search itself
        // does not stop at the end of a list.
        const std::size_t next = text.find("<rdf:li>", at + first.size());
        const std::size_t next_end = text.find("</rdf:li>", next) + std::string_view("</rdf:li>").size();
        const std::string second = text.substr(next, next_end - next);
        // The later item is replaced first. Doing the earlier one first could change the length
        // ahead of `next` and make that position point elsewhere.
        text.replace(next, next_end - next, first);
        text.replace(at, first.size(), second);
    }
    write(b, text);
    const auto sorted = dry_run();
    EXPECT_EQ(sorted["update"].size(), 0u) << sorted;
    EXPECT_EQ(sorted["unchanged"].size(), 2u) << sorted;

    // One photo's stars changed: that one sidecar is the update.
    cli("set " + id_of["a.jpg"] + " --stars 2");
    const auto changed = dry_run();
    // Only a is listed, by its full path, and b stays unchanged although its keywords are still in
    // the swapped order.
    EXPECT_EQ(changed["update"], nlohmann::json::array({(photos / "a.xmp").string()}));
    EXPECT_EQ(changed["unchanged"], nlohmann::json::array({b.string()}));
    // The readable summary has to give the same counts as the JSON form.
    EXPECT_NE(cli("xmp --dry-run").out.find("would create 0, update 1 and leave 1 unchanged"),
              std::string::npos);
}
