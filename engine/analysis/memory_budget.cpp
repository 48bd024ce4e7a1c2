/*
 * Admits requests by numbered turn: admit sleeps until its number is served and its bytes fit, and
 * the Ticket it returns gives them back through release, which wakes the waiters. A Ticket points
 * at its budget, which must outlive it.
 */
#include "analysis/memory_budget.h"

#include <new>
#include <utility>

namespace velmora::analysis {

MemoryBudget::Ticket::Ticket(Ticket&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(other.bytes_) {}

MemoryBudget::Ticket& MemoryBudget::Ticket::operator=(Ticket&& other) noexcept {
    if (this != &other) {
        if (budget_) budget_->release(bytes_);
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = other.bytes_;
    }
    return *this;
}

MemoryBudget::Ticket::~Ticket() {
    if (budget_) budget_->release(bytes_);
}

MemoryBudget::Ticket MemoryBudget::admit(std::size_t bytes) {
    std::unique_lock lock(mutex_);
    if (probe_) probe_(bytes);
    // Thrown before a number is taken: a number never served would block all later ones.
    if (bytes > capacity_) throw std::bad_alloc();
    const std::uint64_t number = next_number_++;
    // With 500 of 640 in use, a 200 waits, and so does a 100 behind it.
    changed_.wait(lock, [&] { return serving_ == number && in_use_ + bytes <= capacity_; });
    in_use_ += bytes;
    ++serving_;
    // The next in line may fit beside this one.
    changed_.notify_all();
    return Ticket(this, bytes);
}

void MemoryBudget::set_admission_probe(std::function<void(std::size_t)> probe) {
    std::lock_guard lock(mutex_);
    probe_ = std::move(probe);
}

void MemoryBudget::release(std::size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        in_use_ -= bytes;
    }
    changed_.notify_all();
}

MemoryBudget& decode_budget() {
    static MemoryBudget budget(std::size_t{640} << 20);
    return budget;
}

}  // namespace velmora::analysis
