// A fixed set of worker threads that run one call per job index and hand the
// outcomes back in the order they complete. Every job is queued at once, but
// at most `held` jobs are started and not yet handed out: a consumer slower
// than the workers holds them back instead of piling up outcomes (each may
// own a thumbnail), so memory does not grow with the number of jobs.
// cancel() keeps jobs that have not started from starting.
#pragma once

#include <algorithm>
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

    CompletionPool(std::size_t jobs, std::size_t workers, std::size_t held,
                   std::function<Result(std::size_t)> work)
        : jobs_(jobs), held_(std::max<std::size_t>(held, 1)), work_(std::move(work)) {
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

    void cancel() {
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        room_.notify_all();
    }

    // The next completed outcome; nullopt once every started job has been
    // handed out and no job will start any more.
    std::optional<Outcome> next() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !done_.empty() || running_ == 0; });
        if (done_.empty()) return std::nullopt;
        Outcome out = std::move(done_.front());
        done_.pop_front();
        --unclaimed_;
        room_.notify_one();
        return out;
    }

private:
    // The next job to start, once there is room for its outcome; nullopt
    // when none is left or the pool was cancelled.
    std::optional<std::size_t> claim() {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return cancelled_ || next_job_ >= jobs_ || unclaimed_ < held_; });
        if (cancelled_ || next_job_ >= jobs_) return std::nullopt;
        ++unclaimed_;
        return next_job_++;
    }

    void run() {
        while (const auto index = claim()) {
            Outcome out{*index, std::exception_ptr{}};
            try {
                out.value.template emplace<0>(work_(*index));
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
    const std::size_t held_;
    const std::function<Result(std::size_t)> work_;
    std::mutex mutex_;
    std::condition_variable ready_;  // an outcome arrived or a worker ended
    std::condition_variable room_;   // an outcome was handed out or the pool cancelled
    std::size_t next_job_ = 0;
    std::size_t unclaimed_ = 0;  // jobs started whose outcome is not handed out yet
    bool cancelled_ = false;
    std::deque<Outcome> done_;
    std::size_t running_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace velmora::scanner
