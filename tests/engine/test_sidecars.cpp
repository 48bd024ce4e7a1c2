#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "catalogue/db.h"
#include "cli_run.h"
#include "image_fixtures.h"
#include "library/export.h"
#include "library/original_sidecars.h"
#include "library/sidecar.h"
#include "scan/scan.h"
#include "temp_data_dir.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// What an editor sees in a sidecar, read with exiv2.
struct ReadBack {
    std::string rating;
    std::vector<std::string> subject;
    std::vector<std::string> hierarchy;
};

std::vector<std::string> values(const Exiv2::XmpData& data, const char* key) {
    std::vector<std::string> out;
    const auto it = data.findKey(Exiv2::XmpKey(key));
    if (it == data.end()) return out;
    for (long i = 0; i < it->count(); ++i) out.push_back(it->toString(i));
    return out;
}

ReadBack read_back(const fs::path& sidecar) {
    Exiv2::XmpData data;
    EXPECT_EQ(Exiv2::XmpParser::decode(data, read(sidecar)), 0) << sidecar;
    const auto rating = data.findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
    return {rating == data.end() ? "" : rating->toString(), values(data, "Xmp.dc.subject"),
            values(data, "Xmp.lr.hierarchicalSubject")};
}

Photo photo(std::int64_t id, const fs::path& path, Status status, int stars, std::string tags = {}) {
    Photo p;
    p.id = id;
    p.path = path.string();
    p.review_status = status;
    p.star_rating = stars;
    p.tags = std::move(tags);
    return p;
}

using Words = std::vector<std::string>;

}  // namespace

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
        fs::remove(path);
        EXPECT_EQ(sidecar::write_sidecar(
                      path, sidecar::fields_of(photo(1, dir / "IMG_0001.JPG", c.status, c.stars, c.tags))),
                  sidecar::Outcome::Created);
        const ReadBack got = read_back(path);
        EXPECT_EQ(got.rating, c.rating);
        EXPECT_EQ(got.subject, c.subject);
        Words paths;
        for (const std::string& word : c.subject) paths.push_back("Velmora|" + word);
        EXPECT_EQ(got.hierarchy, paths);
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

TEST(Sidecar, UpdatesAnEditorsSidecarChangingOnlyOurFields) {
    test_support::TempDir dir("velmora-xmp-");
    const fs::path path = dir / "DSC_0042.NEF.xmp";
    write(path, EDITORS_SIDECAR);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const xmp::Fields fields =
        sidecar::fields_of(photo(1, dir / "DSC_0042.NEF", Status::Selected, 4, "组内最佳"));
    EXPECT_EQ(sidecar::write_sidecar(path, fields), sidecar::Outcome::Updated);

    std::string expected = EDITORS_SIDECAR;
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("xmp:Rating=\"-1\"", "xmp:Rating=\"4\"");
    replace("\n     <rdf:li>废片</rdf:li>\n     <rdf:li>重复</rdf:li>\n     <rdf:li>R&amp;D</rdf:li>",
            "\n     <rdf:li>R&amp;D</rdf:li>\n     <rdf:li>精选</rdf:li>\n     <rdf:li>组内最佳</rdf:li>");
    replace("<rdf:li>Velmora|废片</rdf:li>\n     <rdf:li>Velmora|重复</rdf:li>",
            "<rdf:li>Velmora|精选</rdf:li>\n     <rdf:li>Velmora|组内最佳</rdf:li>");
    EXPECT_EQ(read(path), expected);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const ReadBack got = read_back(path);
    EXPECT_EQ(got.subject, (Words{"family", "R&D", "精选", "组内最佳"}));
    EXPECT_EQ(got.hierarchy, (Words{"Places|Paris", "Velmora|精选", "Velmora|组内最佳"}));

    // The same decisions again change nothing, not even the file's time.
    const auto written = fs::last_write_time(path);
    EXPECT_EQ(sidecar::write_sidecar(path, fields), sidecar::Outcome::Unchanged);
    EXPECT_EQ(fs::last_write_time(path), written);
    EXPECT_EQ(read(path), expected);
}

TEST(Sidecar, AddsOurFieldsWhereAnEditorHasNone) {
    struct Case {
        const char* name;
        std::string packet;
        const char* kept;
    };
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
        EXPECT_EQ(sidecar::write_sidecar(
                      path, sidecar::fields_of(photo(1, dir / "a.jpg", Status::Weak, 3, "模糊"))),
                  sidecar::Outcome::Updated);
        const ReadBack got = read_back(path);
        EXPECT_EQ(got.rating, "3");
        EXPECT_EQ(got.subject, (Words{"较差", "模糊"}));
        EXPECT_EQ(got.hierarchy, (Words{"Velmora|较差", "Velmora|模糊"}));
        EXPECT_NE(read(path).find(c.kept), std::string::npos) << read(path);
    }
}

TEST(Sidecar, LeavesWhatItCannotReadAsItIs) {
    test_support::TempDir dir("velmora-xmp-");
    write(dir / "target.txt", "not ours");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"not XML", [](const fs::path& p) { write(p, "<x:xmpmeta><rdf:RDF>"); }},
        {"XML without XMP", [](const fs::path& p) { write(p, "<notes>keep</notes>"); }},
        {"UTF-16", [](const fs::path& p) { write(p, std::string("<\0x\0/\0>\0", 8)); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a link", [&](const fs::path& p) { fs::create_symlink(dir / "target.txt", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / (std::string(c.name) + ".xmp");
        c.make(path);
        const std::string before = fs::is_regular_file(fs::symlink_status(path)) ? read(path) : "";
        EXPECT_THROW(
            sidecar::write_sidecar(path, sidecar::fields_of(photo(1, dir / "a.jpg", Status::Waste, 0))),
            std::runtime_error);
        if (fs::is_regular_file(fs::symlink_status(path))) {
            EXPECT_EQ(read(path), before);
        }
    }
    EXPECT_TRUE(fs::is_symlink(dir / "a link.xmp"));
    EXPECT_EQ(read(dir / "target.txt"), "not ours");
}

TEST(Sidecar, AWriteThatFailsHalfwayLeavesTheOldFileWhole) {
    test_support::TempDir dir("velmora-xmp-");
    const fs::path path = dir / "DSC_0042.NEF.xmp";
    write(path, EDITORS_SIDECAR);
    // The file system refuses every byte past the 200th, so the new sidecar
    // breaks off partway through.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(
        sidecar::write_sidecar(path, sidecar::fields_of(photo(1, dir / "DSC_0042.NEF", Status::Selected, 5))),
        std::system_error);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(read(path), EDITORS_SIDECAR);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary is left beside it";
}

TEST(Sidecar, BesideOriginalsOnePerPhotoNeverAPhotoTouched) {
    test_support::TempDir dir("velmora-xmp-");
    for (const char* name : {"IMG_1.JPG", "IMG_1.PNG", "IMG_2.JPG", "IMG_2.DNG", "IMG_3.JPG", "IMG_3.CR2"})
        write(dir / name, std::string("photo ") + name);
    write(dir / "IMG_3.xmp", EDITORS_SIDECAR);
    Photo pair = photo(5, dir / "IMG_3.JPG", Status::Selected, 5);
    pair.companions = {(dir / "IMG_3.CR2").string()};
    const std::vector<Photo> rows = {photo(1, dir / "IMG_1.JPG", Status::Selected, 4),
                                     photo(2, dir / "IMG_1.PNG", Status::Weak, 2),
                                     photo(3, dir / "IMG_2.JPG", Status::Selected, 3),
                                     photo(4, dir / "IMG_2.DNG", Status::Waste, 1),
                                     pair,
                                     photo(6, dir / "gone.JPG", Status::Selected, 5)};

    const sidecar::SidecarPlan stem = sidecar::plan_beside_originals(rows, sidecar::Naming::Stem);
    std::vector<std::string> names;
    for (const auto& s : stem.sidecars) names.push_back(s.path.filename().string());
    // A RAW file keeps a shared name, else the first photo does.
    EXPECT_EQ(names, (Words{"IMG_1.xmp", "IMG_2.xmp", "IMG_3.xmp"}));
    ASSERT_EQ(stem.refused.size(), 3u);
    EXPECT_EQ(stem.refused[0].file, rows[1].path);
    EXPECT_EQ(stem.refused[1].file, rows[2].path);
    EXPECT_EQ(stem.refused[2].file, rows[5].path);
    EXPECT_EQ(stem.creates(), 2);
    EXPECT_EQ(stem.updates(), 1);

    const sidecar::SidecarReport report = sidecar::write_planned(stem);
    EXPECT_EQ(report.created, 2);
    EXPECT_EQ(report.updated, 1);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(read_back(dir / "IMG_2.xmp").rating, "-1");
    EXPECT_EQ(read_back(dir / "IMG_3.xmp").rating, "5");
    EXPECT_NE(read(dir / "IMG_3.xmp").find("crs:Exposure2012=\"+0.35\""), std::string::npos);

    const sidecar::SidecarPlan full = sidecar::plan_beside_originals(rows, sidecar::Naming::Full);
    names.clear();
    for (const auto& s : full.sidecars) names.push_back(s.path.filename().string());
    EXPECT_EQ(names,
              (Words{"IMG_1.JPG.xmp", "IMG_1.PNG.xmp", "IMG_2.JPG.xmp", "IMG_2.DNG.xmp", "IMG_3.CR2.xmp"}));
    EXPECT_EQ(full.refused.size(), 1u);  // the photo that is gone
    EXPECT_EQ(sidecar::write_planned(full).created, 5);

    for (const char* name : {"IMG_1.JPG", "IMG_1.PNG", "IMG_2.JPG", "IMG_2.DNG", "IMG_3.JPG", "IMG_3.CR2"})
        EXPECT_EQ(read(dir / name), std::string("photo ") + name);
}

TEST(Sidecar, ExportWritesOneBesideEachCopyInEitherNaming) {
    test_support::reset_catalogue();
    db::init_db();
    test_support::TempDir source("velmora-xmp-src-");
    test_support::TempDir out("velmora-xmp-out-");
    write(source / "a.JPG", "a");
    write(source / "b.JPG", "b");
    write(source / "b.NEF", "raw");
    Photo pair = photo(8, source / "b.JPG", Status::Waste, 1);
    pair.companions = {(source / "b.NEF").string()};
    const std::vector<Photo> rows = {photo(7, source / "a.JPG", Status::Selected, 5, "组内最佳"), pair};
    struct Case {
        sidecar::Naming naming;
        Words sidecars;
    };
    for (const Case& c : {Case{sidecar::Naming::Stem, {"0007_a.xmp", "0008_b.xmp"}},
                          Case{sidecar::Naming::Full, {"0007_a.JPG.xmp", "0008_b.NEF.xmp"}}}) {
        const fs::path target = out / std::string(sidecar::naming_key(c.naming));
        const exporting::ExportReport report = exporting::copy_batches({{rows, target, c.naming}});
        EXPECT_EQ(report.copied, 3);
        EXPECT_EQ(report.sidecars, 2);
        EXPECT_TRUE(report.failures.empty());
        EXPECT_EQ(read_back(target / c.sidecars[0]).rating, "5");
        EXPECT_EQ(read_back(target / c.sidecars[0]).subject, (Words{"精选", "组内最佳"}));
        EXPECT_EQ(read_back(target / c.sidecars[1]).rating, "-1");
        EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 5);
    }
    // Without the option an export writes no sidecar.
    const fs::path plain = out / "plain";
    EXPECT_EQ(exporting::copy_batches({{rows, plain}}).sidecars, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(plain), fs::directory_iterator()), 3);
}

TEST(Sidecar, TheCommandLineWritesBesideOriginalsAndExports) {
    test_support::reset_catalogue();
    test_support::TempDir dir("velmora-xmp-cli-");
    const fs::path photos = dir / "photos";
    fs::create_directories(photos);
    test_support::write_image(photos / "a.jpg", test_support::pattern_image(64, 48),
                              test_support::Format::jpeg);
    test_support::write_image(photos / "b.jpg", test_support::solid_image(64, 48, {20, 90, 30}),
                              test_support::Format::jpeg);
    scanner::scan_folder(photos.string(), 5, false);
    const auto quoted = [](const fs::path& p) { return "'" + p.string() + "'"; };
    using test_support::cli;

    // A dry run names what it would do and writes nothing.
    const auto plan = cli("xmp --naming full --dry-run --json");
    ASSERT_EQ(plan.status, 0) << plan.out;
    const auto planned = nlohmann::json::parse(plan.out);
    EXPECT_EQ(planned["create"].size(), 2u);
    EXPECT_EQ(planned["update"].size(), 0u);
    EXPECT_FALSE(fs::exists(photos / "a.jpg.xmp"));

    const auto wrote = cli("xmp --naming full --json");
    ASSERT_EQ(wrote.status, 0) << wrote.out;
    EXPECT_EQ(nlohmann::json::parse(wrote.out)["created"], 2);
    EXPECT_TRUE(fs::exists(photos / "a.jpg.xmp"));
    EXPECT_TRUE(fs::exists(photos / "b.jpg.xmp"));
    EXPECT_EQ(nlohmann::json::parse(cli("xmp --naming full --json").out)["unchanged"], 2);

    const auto listed = nlohmann::json::parse(cli("list --json").out);
    const std::int64_t first = listed[0]["id"];
    const fs::path out = dir / "out";
    const auto exported = cli("export --ids " + std::to_string(first) + " --to " + quoted(out) + " --xmp");
    EXPECT_EQ(exported.status, 0) << exported.out;
    const std::string copy = std::to_string(first).insert(0, 4 - std::to_string(first).size(), '0') + "_" +
                             listed[0]["name"].get<std::string>();
    EXPECT_TRUE(fs::exists(out / "手动勾选" / copy));
    EXPECT_TRUE(fs::exists(out / "手动勾选" / (copy.substr(0, copy.size() - 4) + ".xmp")));

    // Mistakes are refused before anything is made.
    const fs::path other = dir / "other";
    EXPECT_EQ(cli("export --ids 999 --to " + quoted(other)).status, 2);
    EXPECT_EQ(cli("export --naming full --to " + quoted(other)).status, 2);
    EXPECT_EQ(cli("export --ids 1 --view all --to " + quoted(other)).status, 2);
    EXPECT_EQ(cli("xmp --ids 999").status, 2);
    EXPECT_FALSE(fs::exists(other));
}
