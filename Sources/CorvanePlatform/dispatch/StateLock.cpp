#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <stdexcept>
#include <vector>

namespace corvane {

namespace {
thread_local std::vector<const std::string*> heldStateLocks;
}

void StateLock::lock() {
    // State locks are leaves: taking one inside another could deadlock two
    // records that lock each other in opposite orders.
    if (!heldStateLocks.empty()) {
        throw std::logic_error("state lock " + name_ + " taken while holding state lock " + *heldStateLocks.back());
    }
    mutex_.lock();
    heldStateLocks.push_back(&name_);
}

bool StateLock::try_lock() {
    if (!heldStateLocks.empty()) {
        throw std::logic_error("state lock " + name_ + " taken while holding state lock " + *heldStateLocks.back());
    }
    if (!mutex_.try_lock()) return false;
    heldStateLocks.push_back(&name_);
    return true;
}

void StateLock::unlock() {
    if (!heldStateLocks.empty() && heldStateLocks.back() == &name_) heldStateLocks.pop_back();
    mutex_.unlock();
}

int StateLock::heldByCurrentThread() { return static_cast<int>(heldStateLocks.size()); }

const std::string* StateLock::innermostHeldName() { return heldStateLocks.empty() ? nullptr : heldStateLocks.back(); }

}  // namespace corvane
