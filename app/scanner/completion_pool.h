// A fixed set of worker threads that run one call per job index and hand the
// outcomes back in the order they complete. Every job is queued at once;
// cancel() keeps jobs that have not started from starting.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

namespace velmora::scanner {

template <class Result>
class CompletionPool {
public:
    struct Outcome {
        std::size_t index;
        std::variant<Result, std::exception_ptr> value;
    };

    CompletionPool(std::size_t jobs, std::size_t workers, std::function<Result(std::size_t)> work)
        : jobs_(jobs), work_(std::move(work)) {
        const std::size_t count = std::min(workers, jobs);
        running_ = count;
        threads_.reserve(count);
        try {
            for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
        } catch (...) {
            // A thread that could not start: stop and join the ones that did.
            cancel();
            for (auto& t : threads_) t.join();
            throw;
        }
    }

    CompletionPool(const CompletionPool&) = delete;
    CompletionPool& operator=(const CompletionPool&) = delete;

    // Lets the calls in progress finish and drops their outcomes.
    ~CompletionPool() {
        cancel();
        for (auto& t : threads_) t.join();
    }

    void cancel() { cancelled_ = true; }

    // The next completed outcome; nullopt once every started job has been
    // handed out and no job will start any more.
    std::optional<Outcome> next() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !done_.empty() || running_ == 0; });
        if (done_.empty()) return std::nullopt;
        Outcome out = std::move(done_.front());
        done_.pop_front();
        return out;
    }

private:
    void run() {
        for (;;) {
            if (cancelled_) break;
            const std::size_t index = next_job_++;
            if (index >= jobs_) break;
            Outcome out{index, std::exception_ptr{}};
            try {
                out.value.template emplace<0>(work_(index));
            } catch (...) {
                out.value = std::current_exception();
            }
            std::lock_guard lock(mutex_);
            done_.push_back(std::move(out));
            ready_.notify_one();
        }
        std::lock_guard lock(mutex_);
        --running_;
        ready_.notify_one();
    }

    const std::size_t jobs_;
    const std::function<Result(std::size_t)> work_;
    std::atomic<std::size_t> next_job_{0};
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Outcome> done_;
    std::size_t running_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace velmora::scanner
