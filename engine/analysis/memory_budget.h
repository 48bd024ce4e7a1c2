// The memory that decodes of large images may take at once, shared by all the
// workers of a scan: a decode is admitted only when its estimate fits beside
// the others, so a folder of huge images is analysed a few at a time instead
// of exhausting memory.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace velmora::analysis {

class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t capacity) : capacity_(capacity) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Bytes held from admission until destruction.
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&& other) noexcept;
        ~Ticket();

    private:
        friend class MemoryBudget;
        Ticket(MemoryBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
        MemoryBudget* budget_ = nullptr;
        std::size_t bytes_ = 0;
    };

    // Waits until `bytes` fit, in order of arrival, so a large request is not
    // passed over for ever by small ones. A request larger than the whole
    // capacity can never fit: it throws std::bad_alloc at once.
    Ticket admit(std::size_t bytes);

    std::size_t capacity() const { return capacity_; }

    // Called with every request before it waits; a test can make it throw to
    // stand for an allocation that fails.
    void set_admission_probe(std::function<void(std::size_t)> probe);

private:
    void release(std::size_t bytes);

    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t in_use_ = 0;
    std::uint64_t next_number_ = 0;  // handed to each arriving request
    std::uint64_t serving_ = 0;      // the request whose turn it is
    std::function<void(std::size_t)> probe_;
};

// The one budget of this process, for every decode: 640 MiB, which with the
// rest of a scan of 8 workers keeps its peak below 1 GB.
MemoryBudget& decode_budget();

}  // namespace velmora::analysis
