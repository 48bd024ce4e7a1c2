// Grouping 100,000 mostly distinct photos: random difference hashes, one in
// ten a near copy (a few bits flipped) of an earlier one, camera-style names
// and two aspect ratios, shot by one camera into one folder every 3 s, the
// near copies 0.2 s after the photo before them (bursts). BM_SimilarGroups
// is the similar grouping alone, its argument the threshold;
// BM_SimilarGroupsAllIdentical the same with one hash for every photo;
// BM_Bursts the burst step alone (finding the bursts and joining them to the
// similar groups); BM_GroupAndReview the scan's whole grouping step at the
// default threshold, without (0) and with (1) bursts.
//
//   build/bin/bench_grouping [--benchmark_filter=Similar]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "analysis/bursts.h"
#include "analysis/grouping.h"

namespace {

using namespace velmora::analysis;

constexpr std::size_t RECORDS = 100000;

std::vector<ImageRecord> photos() {
    std::mt19937_64 random(14);
    std::vector<std::uint64_t> hashes;
    std::vector<ImageRecord> rows(RECORDS);
    double clock = 8 * 3600;  // seconds since the first day's midnight
    for (std::size_t i = 0; i < RECORDS; ++i) {
        std::uint64_t h = random();
        const bool burst = i > 0 && random() % 10 == 0;
        clock += burst ? 0.2 : 3;
        if (burst) {
            h = hashes[i - 1 - random() % std::min<std::size_t>(i, 20)];
            for (auto flips = random() % 8; flips > 0; --flips) h ^= std::uint64_t{1} << (random() % 64);
        }
        hashes.push_back(h);
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
        ImageRecord& r = rows[i];
        r.name = "IMG_" + std::to_string(100000 + i) + ".JPG";
        r.sha256 = std::to_string(random());
        r.dhash = hex;
        r.width = random() % 4 ? 6000 : 4000;
        r.height = r.width == 6000 ? 4000 : 6000;
        r.quality_score = static_cast<double>(random() % 10000) / 100;
        r.size_bytes = static_cast<std::int64_t>(random() % 10000000);
        r.review_status = velmora::Status::Selected;
        r.star_rating = 4;
        const auto seconds = static_cast<long>(clock);
        char taken[40];
        std::snprintf(taken, sizeof taken, "2026-06-%02ldT%02ld:%02ld:%02ld.%d", 1 + seconds / 86400,
                      seconds / 3600 % 24, seconds / 60 % 60, seconds % 60,
                      static_cast<int>((clock - static_cast<double>(seconds)) * 10));
        r.path = "/shoot/" + r.name;
        r.facts.captured_at = taken;
        r.facts.captured_at_source = "exif";
        r.facts.make = "Maker";
        r.facts.model = "M5";
    }
    return rows;
}

void BM_SimilarGroups(benchmark::State& state) {
    const std::vector<ImageRecord> rows = photos();
    std::size_t grouped = 0;
    for (auto _ : state) grouped = build_similar_groups(rows, static_cast<int>(state.range(0))).size();
    state.counters["grouped"] = static_cast<double>(grouped);
}
// Wall time, and the CPU time of every thread of the process.
BENCHMARK(BM_SimilarGroups)
    ->DenseRange(0, 16, 1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Bursts(benchmark::State& state) {
    const std::vector<ImageRecord> rows = photos();
    const GroupMap similar = build_similar_groups(rows, 5);
    std::size_t grouped = 0;
    for (auto _ : state) grouped = join_groups(similar, find_bursts(rows, 5)).size();
    state.counters["similar"] = static_cast<double>(similar.size());
    state.counters["grouped"] = static_cast<double>(grouped);
}
BENCHMARK(BM_Bursts)->Unit(benchmark::kMillisecond);

void BM_GroupAndReview(benchmark::State& state) {
    const std::vector<ImageRecord> rows = photos();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ImageRecord> copy = rows;
        state.ResumeTiming();
        benchmark::DoNotOptimize(group_and_review(copy, 5, state.range(0) != 0));
    }
}
// Every photo the same picture: the first seed takes them all at once.
void BM_SimilarGroupsAllIdentical(benchmark::State& state) {
    std::vector<ImageRecord> rows = photos();
    for (ImageRecord& r : rows) r.dhash = rows.front().dhash, r.width = 6000, r.height = 4000;
    std::size_t grouped = 0;
    for (auto _ : state) grouped = build_similar_groups(rows, static_cast<int>(state.range(0))).size();
    state.counters["grouped"] = static_cast<double>(grouped);
}
BENCHMARK(BM_SimilarGroupsAllIdentical)
    ->Arg(0)
    ->Arg(5)
    ->Arg(16)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_GroupAndReview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
