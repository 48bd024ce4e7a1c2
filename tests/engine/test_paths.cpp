/*
 * Checks how the data root, the resource root and the default folders follow from the operating
 * system, the packaged flag and the environment, and how path text is converted and cut. Apart
 * from one test that looks at real files through current_platform, the location cases build a
 * Platform by hand with fake and pass it in, so one machine can play all three systems. The
 * expected paths repeat the folders set in fake, so the two have to change together.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/path_text.h"
#include "platform/paths.h"

namespace fs = std::filesystem;
using namespace velmora::paths;

namespace {

Platform fake(OsKind os, bool frozen, std::map<std::string, std::string> env = {}) {
    Platform p;
    p.os = os;
    p.frozen = frozen;
    p.home = "/home/ann";
    p.cwd = "/work/here";
    p.executable_dir = "/opt/velmora/bin";
    p.source_root = "/src/velmora";
    // The map is captured by value because the function outlives this call's parameter. A name not
    // in the map reads as an empty string, the same answer as a variable set to nothing.
    p.env = [env](const std::string& k) {
        auto it = env.find(k);
        return it == env.end() ? std::string() : it->second;
    };
    return p;
}

}  // namespace

TEST(Paths, DataDirVariable) {
    struct Case {
        std::string value;
        fs::path root;
    };
    const Case cases[] = {
        {"", "/src/velmora"},                 // empty counts as unset
        {"~/x", "/home/ann/x"},               // tilde under home
        {"rel/data", "/work/here/rel/data"},  // relative to the working folder
        {"/not/yet/there", "/not/yet/there"},
        {"/a/./b/../c", "/a/c"},
    };
    // A value that is set gives the same root on each system, packaged or not, so it is tried in
    // all six combinations. The empty one has a single answer only in development runs, hence
    // three.
    for (const auto& c : cases) {
        for (OsKind os : {OsKind::other, OsKind::macos, OsKind::windows}) {
            for (bool frozen : {false, true}) {
                Platform p = fake(os, frozen, {{"VELMORA_DATA_DIR", c.value}});
                if (c.value.empty() && frozen) continue;  // covered below
                EXPECT_EQ(writable_root(p), c.root) << "value '" << c.value << "'";
            }
        }
    }
}

TEST(Paths, PackagedDataRoots) {
    EXPECT_EQ(writable_root(fake(OsKind::macos, true)), "/home/ann/Library/Application Support/Velmora");
    // LOCALAPPDATA is preferred to APPDATA, and an empty one is passed over like a missing one.
    // With neither, the data folder sits directly in the home folder.
    EXPECT_EQ(writable_root(fake(OsKind::windows, true, {{"LOCALAPPDATA", "L"}, {"APPDATA", "A"}})),
              fs::path("L") / "Velmora");
    EXPECT_EQ(writable_root(fake(OsKind::windows, true, {{"LOCALAPPDATA", ""}, {"APPDATA", "A"}})),
              fs::path("A") / "Velmora");
    EXPECT_EQ(writable_root(fake(OsKind::windows, true)), "/home/ann/Velmora");
}

// An installed Linux program cannot write beside itself: its data lives in
// the XDG data folder, whose value counts only when absolute.
TEST(Paths, PackagedLinuxDataRootIsTheXdgDataFolder) {
    const std::pair<std::string, fs::path> cases[] = {
        {"", "/home/ann/.local/share/Velmora"},
        {"/data/xdg", "/data/xdg/Velmora"},
        {"relative/xdg", "/home/ann/.local/share/Velmora"},
    };
    for (const auto& [xdg, root] : cases)
        EXPECT_EQ(writable_root(fake(OsKind::other, true, {{"XDG_DATA_HOME", xdg}})), root) << xdg;
    // The program's own variable beats XDG_DATA_HOME and is used as given: /mine, with no Velmora
    // folder added.
    EXPECT_EQ(
        writable_root(fake(OsKind::other, true, {{"VELMORA_DATA_DIR", "/mine"}, {"XDG_DATA_HOME", "/x"}})),
        "/mine");
    // The development run keeps its data in the source tree.
    EXPECT_EQ(writable_root(fake(OsKind::other, false, {{"XDG_DATA_HOME", "/x"}})), "/src/velmora");
    Locations installed = compute_locations(fake(OsKind::other, true));
    EXPECT_EQ(installed.DB_PATH, "/home/ann/.local/share/Velmora/data/tessary.db");
}

TEST(Paths, ResourceRoot) {
    Platform packaged = fake(OsKind::macos, true);
    EXPECT_EQ(resource_root(packaged), "/opt/velmora/bin");
    // Once set, packaged_resources takes the place of the executable's folder.
    packaged.packaged_resources = "/Applications/Velmora.app/Contents/Resources";
    EXPECT_EQ(resource_root(packaged), packaged.packaged_resources);
    EXPECT_EQ(resource_root(fake(OsKind::other, false)), "/src/velmora");
}

TEST(Paths, DefaultFolders) {
    Locations mac_packaged = compute_locations(fake(OsKind::macos, true));
    EXPECT_TRUE(mac_packaged.DEFAULT_FOLDER.empty());
    EXPECT_TRUE(mac_packaged.DEFAULT_OUTPUT_FOLDER.empty());
    EXPECT_TRUE(prefer_user_selected_folders(fake(OsKind::macos, true)));

    // The macOS package is the one combination tried here with empty defaults; these three get
    // folders under home instead.
    for (auto p : {fake(OsKind::macos, false), fake(OsKind::windows, true), fake(OsKind::other, false)}) {
        EXPECT_FALSE(prefer_user_selected_folders(p));
        Locations l = compute_locations(p);
        EXPECT_EQ(l.DEFAULT_FOLDER, "/home/ann/Pictures");
        EXPECT_EQ(l.DEFAULT_OUTPUT_FOLDER, "/home/ann/Desktop/Velmora输出");
    }
    Locations dev = compute_locations(fake(OsKind::other, false));
    EXPECT_EQ(dev.DATA_DIR, "/src/velmora/data");
    EXPECT_EQ(dev.THUMBS_DIR, "/src/velmora/data/thumbs");
    EXPECT_EQ(dev.DB_PATH, "/src/velmora/data/tessary.db");
    EXPECT_EQ(dev.TAMSEL_DEMO_DIR, "/src/velmora/sample_data/Tamsel-APP-202606");
}

// Chinese in the home folder and in the environment survives every
// conversion between UTF-8 text and paths.
TEST(Paths, ChineseTextAndPathsConvertThroughUtf8) {
    Platform p = fake(OsKind::windows, true, {{"LOCALAPPDATA", "/用户/张三/AppData/Local"}});
    p.home = velmora::path_from_utf8("/用户/张三");
    const Locations l = compute_locations(p);
    EXPECT_EQ(l.DEFAULT_FOLDER, "/用户/张三/Pictures");
    EXPECT_EQ(l.DEFAULT_OUTPUT_FOLDER, "/用户/张三/Desktop/Velmora输出");
    EXPECT_EQ(velmora::utf8_of(l.DB_PATH), "/用户/张三/AppData/Local/Velmora/data/tessary.db");
    EXPECT_EQ(velmora::utf8_of(expand_user("~/照片/第一天", p.home)), "/用户/张三/照片/第一天");

    for (const std::string text : {"/照片/海边 日落.JPG", "相对/路径.png", "混合 mixed/ü é/😀.heic", ""}) {
        const fs::path path = velmora::path_from_utf8(text);
        EXPECT_EQ(velmora::utf8_of(path), text);
        // Compares the path's own UTF-8 with the text, without utf8_of, so matching mistakes in
        // the two helpers cannot cancel out.
        EXPECT_TRUE(path.u8string() == std::u8string(text.begin(), text.end())) << text;
    }
    EXPECT_EQ(velmora::utf8_of(velmora::path_from_utf8("/照片/海边.JPG").filename()), "海边.JPG");
}

TEST(Paths, RealDevelopmentRunFindsSourceTree) {
    // Needs the checkout on disk: the root must hold the engine sources and the launcher, so
    // moving either means changing these names.
    const Platform& p = current_platform();
    EXPECT_TRUE(fs::exists(resource_root(p) / "engine" / "platform" / "paths.h"));
    EXPECT_TRUE(fs::exists(resource_root(p) / "launcher"));
}

TEST(Paths, ThePartOfAPathBelowTheScannedFolder) {
    struct Case {
        std::string path, folder, below, folders;
    };
    const Case cases[] = {
        {"/shoot/101CANON/IMG_0004.JPG", "/shoot", "101CANON/IMG_0004.JPG", "101CANON"},
        {"/shoot/101CANON/IMG_0004.JPG", "/shoot/", "101CANON/IMG_0004.JPG", "101CANON"},
        {"/shoot/a/b/c.jpg", "/shoot", "a/b/c.jpg", "a/b"},
        {"/shoot/c.jpg", "/shoot", "c.jpg", ""},
        {"/a/c.jpg", "/", "a/c.jpg", "a"},
        // A folder whose name only begins like the scanned one's is outside it.
        {"/shooting/a/c.jpg", "/shoot", "c.jpg", ""},
        // No scanned folder: the file name alone.
        {"/shoot/a/c.jpg", "", "c.jpg", ""},
    };
    // folder_below is path_below without the file name: /shoot/a/b/c.jpg gives a/b/c.jpg and a/b.
    // A path outside the folder does not fail but falls back to its file name and an empty folder.
    for (const Case& c : cases) {
        EXPECT_EQ(velmora::path_below(c.path, c.folder), c.below) << c.path << " below " << c.folder;
        EXPECT_EQ(velmora::folder_below(c.path, c.folder), c.folders) << c.path << " below " << c.folder;
    }
}
