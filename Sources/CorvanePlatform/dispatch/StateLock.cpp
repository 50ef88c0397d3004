#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <algorithm>
#include <array>

namespace corvane {

namespace {

// The state locks the thread holds, innermost last. Every read of a record's
// fields takes one, so the list is a plain array a thread-local needs no
// constructor for: a vector would make every access go through the
// thread-local's initialisation check. State locks nest only a few deep;
// beyond the array the count stays exact and only the names are not kept
// (the innermost name, which only a fault report shows, is then the
// innermost one kept).
struct HeldStateLocks {
    static constexpr int kNamed = 32;
    std::array<const std::string*, kNamed> names;
    int named;
    int unnamed;

    int count() const { return named + unnamed; }

    void push(const std::string* name) {
        if (named < kNamed) {
            names[static_cast<std::size_t>(named++)] = name;
        } else {
            ++unnamed;
        }
    }

    void remove(const std::string* name) {
        // Usually the innermost lock, but one released out of order must go too.
        for (int index = named - 1; index >= 0; --index) {
            if (names[static_cast<std::size_t>(index)] != name) continue;
            std::copy(names.begin() + index + 1, names.begin() + named, names.begin() + index);
            --named;
            return;
        }
        if (unnamed > 0) --unnamed;
    }

    const std::string* innermost() const { return named == 0 ? nullptr : names[static_cast<std::size_t>(named - 1)]; }
};

thread_local HeldStateLocks heldStateLocks{};

}  // namespace

void StateLock::lock() {
    int expected = 0;
    if (!word_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) lockContended();
    heldStateLocks.push(&name_);
}

// Marks the word as having a sleeper before sleeping, so that the unlock
// that frees it knows to wake one.
void StateLock::lockContended() {
    while (word_.exchange(2, std::memory_order_acquire) != 0) word_.wait(2, std::memory_order_relaxed);
}

bool StateLock::try_lock() {
    int expected = 0;
    if (!word_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) return false;
    heldStateLocks.push(&name_);
    return true;
}

void StateLock::unlock() {
    heldStateLocks.remove(&name_);
    if (word_.exchange(0, std::memory_order_release) == 2) word_.notify_one();
}

int StateLock::heldByCurrentThread() { return heldStateLocks.count(); }

const std::string* StateLock::innermostHeldName() { return heldStateLocks.innermost(); }

}  // namespace corvane
