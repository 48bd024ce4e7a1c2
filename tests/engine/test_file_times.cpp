/*
 * Checks that file times survive the trip from utimensat through stat and back without losing a
 * nanosecond, and that the change time behaves differently from the other two. Each test writes
 * small files in its own temporary directory, sets their times, and reads the stat record back
 * through status_of. The record is then judged both as a single nanosecond count and as the
 * timespec pair that utimensat takes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/file_times.h"
#include "temp_data_dir.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

struct stat status_of(const fs::path& file) {
    struct stat st {};
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has one
    // to return.
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st;
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// Times set with utimensat read back to the nanosecond, and handed on to
// another file (as a copy keeps its source's times) arrive unchanged, the
// access time staying apart from the modification time.
TEST(FileTimes, ReadBackAndHandedOnAsSet) {
    const fs::path dir = test_support::make_temp_dir("velmora-file-times");
    struct Case {
        const char* what;
        timespec modified;
        std::int64_t modified_ns;
    };
    // Before 1970 the nanoseconds still count forwards from the second: {-2, 500000000} is -2 s +
    // 0.5 s, so -1,500,000,000 ns.
    const Case cases[] = {
        {"whole second", {1600000000, 0}, 1'600'000'000'000'000'000},
        {"nanoseconds", {1600000000, 123456789}, 1'600'000'000'123'456'789},
        {"last nanosecond of a second", {1700000000, 999999999}, 1'700'000'000'999'999'999},
        {"before 1970", {-2, 500000000}, -1'500'000'000},
    };
    const timespec accessed{1500000000, 111000000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path source = dir / "source";
        const fs::path copy = dir / "copy";
        for (const fs::path& file : {source, copy}) std::ofstream(file) << "bytes";
        // utimensat reads the access time first and the modification time second.
        const timespec set[2] = {accessed, c.modified};
        ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), set, 0), 0);

        const struct stat st = status_of(source);
        EXPECT_EQ(modified_ns(st), c.modified_ns);
        const auto times = access_and_modified(st);
        EXPECT_TRUE(same_time(times[0], accessed));
        EXPECT_TRUE(same_time(times[1], c.modified));

        // The pair goes in as it came, so access_and_modified must keep the access time at index
        // 0.
        ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times.data(), 0), 0);
        const struct stat copied = status_of(copy);
        EXPECT_EQ(modified_ns(copied), c.modified_ns);
        EXPECT_TRUE(same_time(access_and_modified(copied)[0], accessed));
    }
    fs::remove_all(dir);
}

// The change time is the system's own: setting the modification time back
// moves it to now rather than with it.
TEST(FileTimes, ChangeTimeIsWhenTheFileWasLastTouched) {
    const fs::path dir = test_support::make_temp_dir("velmora-file-times");
    const fs::path file = dir / "file";
    // The minute of slack allows for a file system clock that lags slightly behind system_clock.
    const auto before = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch() - std::chrono::minutes(1))
                            .count();
    std::ofstream(file) << "bytes";
    const timespec set[2] = {{1600000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), set, 0), 0);
    const struct stat st = status_of(file);
    EXPECT_EQ(modified_ns(st), 1'600'000'000'000'000'000);
    EXPECT_GT(changed_ns(st), before);
    fs::remove_all(dir);
}
