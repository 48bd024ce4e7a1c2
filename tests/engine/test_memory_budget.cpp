// The decode memory budget: admissions never exceed the capacity, and a
// request that can never fit fails at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <new>
#include <thread>
#include <vector>

#include "analysis/memory_budget.h"

using velmora::analysis::MemoryBudget;

TEST(MemoryBudget, AdmitsOnlyWhatFitsAndEveryoneInTheEnd) {
    MemoryBudget budget(100);
    std::atomic<int> held = 0, most = 0, done = 0;
    std::latch start(8);
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&, w] {
            start.arrive_and_wait();
            for (int round = 0; round < 200; ++round) {
                const int bytes = 10 + (w * 37 + round * 11) % 91;  // 10 to 100
                // The ticket lives until the end of the loop body, so held drops before the ticket
                // is destroyed. Lowering it after the release would let another worker's bytes be
                // counted on top of these and push the peak past 100.
                const MemoryBudget::Ticket ticket = budget.admit(bytes);
                const int now = held += bytes;
                int seen = most;
                // A failed exchange reloads seen, so the loop also ends once another worker has
                // recorded a higher peak.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                held -= bytes;
            }
            ++done;
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(done, 8);
    EXPECT_LE(most, 100);
    EXPECT_THROW(budget.admit(101), std::bad_alloc);
}
