#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

namespace corvane {

namespace {
thread_local std::vector<const std::string*> heldStateLocks;
}

void StateLock::lock() {
    mutex_.lock();
    heldStateLocks.push_back(&name_);
}

bool StateLock::try_lock() {
    if (!mutex_.try_lock()) return false;
    heldStateLocks.push_back(&name_);
    return true;
}

void StateLock::unlock() {
    // Usually the innermost lock, but one released out of order must go too.
    const auto held = std::find(heldStateLocks.rbegin(), heldStateLocks.rend(), &name_);
    if (held != heldStateLocks.rend()) heldStateLocks.erase(std::next(held).base());
    mutex_.unlock();
}

int StateLock::heldByCurrentThread() { return static_cast<int>(heldStateLocks.size()); }

const std::string* StateLock::innermostHeldName() { return heldStateLocks.empty() ? nullptr : heldStateLocks.back(); }

}  // namespace corvane
