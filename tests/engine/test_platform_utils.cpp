/*
 * Checks three things: how paths are tidied as text, how the desktop opener is launched, and how
 * the macOS branch deals with the system calls it is given. The opener is tested with a PATH that
 * holds one private folder, where a test may or may not put a fake program. The macOS branch runs
 * on other systems too, because its calls go through a replaceable table of functions whose fakes
 * write into a shared record. Both fixtures change state of the whole process, so their TearDown
 * has to undo it before another test runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/paths.h"
#include "platform/platform_utils.h"
#include "temp_data_dir.h"

namespace fs = std::filesystem;
using namespace velmora;
using ::testing::StartsWith;

namespace {

// A file that cannot be opened gives an empty list, so callers check the size before they index.
std::vector<std::string> read_lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Polls for something the child process does; gives up after ten seconds.
template <typename Done>
bool eventually(Done done) {
    // 1000 tries with 10 ms between them make the ten seconds. The condition is tested before the
    // first sleep, so something already done costs no wait.
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

// Nothing is looked up on disk: repeated separators, "." parts and a trailing separator go, while
// "~" stays unexpanded. Empty input becomes ".", and the root keeps its one slash.
TEST(NormalForm, CleansTheWrittenFormOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"/photos//2026/./trip/", "/photos/2026/trip"},
        {"./相册/", "相册"},
        {"a/../b", "a/../b"},  // ".." may cross a link: left alone
        {"~/照片", "~/照片"},
        {".", "."},
        {"", "."},
        {"/", "/"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(platform_utils::normal_form(in).string(), out) << in;
}

#if !defined(_WIN32) && !defined(__APPLE__)

// PATH names nothing but the test's own bin folder, so an opener installed on the machine is never
// found.
class XdgOpen : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test_support::make_temp_dir("velmora-xdg-");
        // The value is copied because setenv may invalidate the pointer from getenv. An unset PATH
        // is kept apart from an empty one, so that TearDown can restore either.
        saved_path_ = std::getenv("PATH") ? std::optional<std::string>(std::getenv("PATH")) : std::nullopt;
        setenv("PATH", (dir_ / "bin").c_str(), 1);
        fs::create_directory(dir_ / "bin");
    }
    void TearDown() override {
        if (saved_path_)
            setenv("PATH", saved_path_->c_str(), 1);
        else
            unsetenv("PATH");
        fs::remove_all(dir_);
    }

    fs::path dir_;
    std::optional<std::string> saved_path_;
};

// The bin folder is empty here, so the launch itself fails. That error has to reach the caller,
// even though open_path does not wait for a program that did start.
TEST_F(XdgOpen, MissingProgramFailsWithTheSystemError) {
    try {
        platform_utils::open_path("/tmp");
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        // Comparing with std::errc matches by meaning, so the code may come from the system or the
        // generic category.
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
}

TEST_F(XdgOpen, PassesThePathAsOneArgumentAndDoesNotWait) {
    // The fake opener records its arguments, then holds on until the test
    // says "go": if open_path waited for it, it would give up and say so.
    const fs::path script = dir_ / "bin" / "xdg-open";
    // The stream is a temporary, closed at the end of the statement, so the script is complete
    // before it is run. It sets its own PATH since the inherited one has no mv or sleep. Results
    // are written under a .tmp name and then renamed, so a file that exists is whole. The wait is
    // 500 × 0.02 s, about ten seconds.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "PATH=/usr/bin:/bin\n"
                          << "d='" << dir_.string() << "'\n"
                          << "printf '%s\\n' \"$$\" \"$#\" \"$1\" > \"$d/args.tmp\"\n"
                          << "mv \"$d/args.tmp\" \"$d/args\"\n"
                          << "i=0\n"
                          << "while [ ! -e \"$d/go\" ] && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done\n"
                          << "if [ -e \"$d/go\" ]; then r=released; else r=timeout; fi\n"
                          << "echo $r > \"$d/end.tmp\"; mv \"$d/end.tmp\" \"$d/end\"\n";
    fs::permissions(script, fs::perms::owner_all);

    // The space would split the argument if a shell saw it unquoted. The written form is tidied,
    // but "~" is handed on as it is.
    platform_utils::open_path("~/相册 2026//one/./");
    std::ofstream(dir_ / "go") << "";

    // The script writes "end" after "args", so once this holds both can be read.
    ASSERT_TRUE(eventually([&] { return fs::exists(dir_ / "end"); }));
    EXPECT_EQ(read_lines(dir_ / "end"), std::vector<std::string>{"released"});
    const auto args = read_lines(dir_ / "args");
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[1], "1");
    EXPECT_EQ(args[2], "~/相册 2026/one");
    // Reaped in the background: no zombie stays behind.
    const pid_t pid = std::stoi(args[0]);
    // Signal 0 delivers nothing and just asks whether the process exists. A zombie still counts as
    // existing, so ESRCH appears only once the child has been waited for.
    EXPECT_TRUE(eventually([&] { return kill(pid, 0) == -1 && errno == ESRCH; }));
}

#endif

namespace {

// Records every call the macOS branch makes.
struct MacCalls {
    // The first three fields are set by a test to steer the fakes; the lists are filled by the
    // fakes in call order.
    bool fail_string = false;
    bool fail_url = false;
    std::int32_t open_status = 0;
    std::vector<std::string> strings;
    std::vector<std::uint32_t> encodings;
    std::vector<long> styles;
    std::vector<int> directory_flags;
    std::vector<const void*> opened;
    std::vector<const void*> released;
};

// The fakes capture nothing, so they reach the current test's record through this pointer. It is
// null outside a MacOpen test.
MacCalls* calls = nullptr;
// These two stand in for system references. Their addresses are what matters, and they differ, so
// a mix-up of string and URL shows.
const char string_ref = 's';
const char url_ref = 'u';

const platform_utils::MacFunctions FAKE_MAC = {
    [](const void* allocator, const char* text, std::uint32_t encoding) -> const void* {
        EXPECT_EQ(allocator, nullptr);
        calls->strings.push_back(text);
        calls->encodings.push_back(encoding);
        return calls->fail_string ? nullptr : &string_ref;
    },
    [](const void* allocator, const void* file_path, long style, unsigned char is_directory) -> const void* {
        EXPECT_EQ(allocator, nullptr);
        EXPECT_EQ(file_path, &string_ref);
        calls->styles.push_back(style);
        calls->directory_flags.push_back(is_directory);
        return calls->fail_url ? nullptr : &url_ref;
    },
    [](const void* url, const void** launched) -> std::int32_t {
        EXPECT_EQ(launched, nullptr);
        calls->opened.push_back(url);
        return calls->open_status;
    },
    [](const void* reference) { calls->released.push_back(reference); },
};

class MacOpen : public ::testing::Test {
protected:
    void SetUp() override {
        calls = &calls_;
        platform_utils::set_mac_functions(&FAKE_MAC);
        // Resolved first, because the code under test passes on resolved paths and the temporary
        // folder may itself lie behind a link.
        dir_ = fs::weakly_canonical(test_support::make_temp_dir("velmora-mac-"));
    }
    void TearDown() override {
        // The table goes before the record pointer, so no fake can be called with a null record.
        platform_utils::set_mac_functions(nullptr);
        calls = nullptr;
        fs::remove_all(dir_);
    }

    MacCalls calls_;
    fs::path dir_;
};

}  // namespace

TEST_F(MacOpen, OpensTheResolvedPathAsUtf8) {
    const fs::path folder = dir_ / "婚礼 相册";
    fs::create_directory(folder);
    std::ofstream(folder / "照片.jpg") << "x";
    fs::create_directory_symlink(folder, dir_ / "link");

    struct Case {
        fs::path given;
        std::string expected;
        int directory_flag;
    };
    const Case cases[] = {
        {folder, folder.string(), 1},
        {folder / "照片.jpg", (folder / "照片.jpg").string(), 0},
        {folder / "missing.jpg", (folder / "missing.jpg").string(), 0},
        {dir_ / "link" / "", folder.string(), 1},  // link followed, separator dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.string());
        // Assigning keeps the object's address, so the global pointer stays valid while each case
        // starts with empty lists.
        calls_ = {};
        platform_utils::open_path_macos(c.given);
        EXPECT_EQ(calls_.strings, std::vector<std::string>{c.expected});
        EXPECT_EQ(calls_.encodings, std::vector<std::uint32_t>{0x08000100u});
        EXPECT_EQ(calls_.styles, std::vector<long>{0});
        EXPECT_EQ(calls_.directory_flags, std::vector<int>{c.directory_flag});
        EXPECT_EQ(calls_.opened, std::vector<const void*>{&url_ref});
        // Released in the reverse of the order they were created: the URL, then the string it was
        // made from.
        EXPECT_EQ(calls_.released, (std::vector<const void*>{&url_ref, &string_ref}));
    }
}

TEST_F(MacOpen, ExpandsHomeAndMakesRelativePathsAbsolute) {
    const fs::path home = fs::weakly_canonical(paths::current_platform().home);
    platform_utils::open_path_macos("~/照片/a.jpg");
    platform_utils::open_path_macos("相对/b.jpg");
    // Neither file exists, which does not hinder resolving. The record is not cleared between the
    // two calls, so both paths are in it.
    EXPECT_EQ(calls_.strings, (std::vector<std::string>{
                                  (home / "照片" / "a.jpg").string(),
                                  (fs::weakly_canonical(fs::current_path()) / "相对" / "b.jpg").string()}));
}

TEST_F(MacOpen, FailuresReleaseEachReferenceOnce) {
    const std::string path = (dir_ / "a.jpg").string();
    struct Case {
        bool fail_string;
        bool fail_url;
        std::int32_t open_status;
        std::string message;
        std::vector<const void*> released;
    };
    // One case for each stage that can fail. What must be released is just what had been created
    // by then: nothing, the string, or both.
    const Case cases[] = {
        {true, false, 0, "could not create CFString for path: " + path, {}},
        {false, true, 0, "could not create file URL for path: " + path, {&string_ref}},
        {false, false, -43, "Launch Services failed to open: " + path, {&url_ref, &string_ref}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        calls_ = {};
        calls_.fail_string = c.fail_string;
        calls_.fail_url = c.fail_url;
        calls_.open_status = c.open_status;
        try {
            platform_utils::open_path_macos(path);
            ADD_FAILURE() << "no error";
        } catch (const std::system_error& e) {
            // Only the start is compared, since system_error adds the error's own text after the
            // message.
            EXPECT_THAT(e.what(), StartsWith(c.message));
            if (c.open_status != 0) {
                EXPECT_EQ(e.code().value(), c.open_status);
            }
        }
        EXPECT_EQ(calls_.released, c.released);
        // Without a string the URL must not be attempted, so the flag list stays empty.
        EXPECT_EQ(calls_.directory_flags.size(), c.fail_string ? 0u : 1u);
    }
}

#if !defined(__APPLE__)
// With no fake table installed, there is nothing to call here, and that has to surface as an
// ordinary error.
TEST(MacOpenWithoutFrameworks, FailsWithASystemError) {
    EXPECT_THROW(platform_utils::open_path_macos("/tmp"), std::system_error);
}
#endif
