#pragma once

// The keys a terminal resolution was published for, so that each launch's
// authority is resolved once. Only the newest keys are kept: a launch whose
// key dropped out ended long ago, and routing ignores a late resolution for
// it by key anyway, so the set no longer grows for the process's life.

#include <cstddef>
#include <deque>
#include <unordered_set>

#include "CorvaneCore/layout/LaunchAuthorityKey.hpp"

namespace corvane {

class PublishedTerminalAuthorities {
public:
    static constexpr std::size_t kCapacity = 256;

    // Records the key; false when it was already recorded.
    bool insert(const LaunchAuthorityKey& key) {
        if (!keys_.insert(key).second) return false;
        order_.push_back(key);
        if (order_.size() > kCapacity) {
            keys_.erase(order_.front());
            order_.pop_front();
        }
        return true;
    }
    bool contains(const LaunchAuthorityKey& key) const { return keys_.contains(key); }
    std::size_t size() const { return order_.size(); }

    friend bool operator==(const PublishedTerminalAuthorities& a, const PublishedTerminalAuthorities& b) { return a.order_ == b.order_; }

private:
    std::unordered_set<LaunchAuthorityKey> keys_;
    // Oldest first.
    std::deque<LaunchAuthorityKey> order_;
};

}  // namespace corvane
