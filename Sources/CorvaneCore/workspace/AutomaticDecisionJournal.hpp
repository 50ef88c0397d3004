#pragma once

// The newest automatic decisions, kept in memory for the diagnostics export.
// Recording appends under the lock and drops the oldest entries beyond the
// capacity; exporting copies under the lock and encodes outside it.

#include <cstddef>
#include <deque>
#include <vector>

#include "CorvaneCore/shell/Bytes.hpp"
#include "CorvaneCore/workspace/AutomaticDecision.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AutomaticDecisionJournal {
public:
    static constexpr std::size_t kDefaultCapacity = 512;

    explicit AutomaticDecisionJournal(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
    AutomaticDecisionJournal(const AutomaticDecisionJournal&) = delete;
    AutomaticDecisionJournal& operator=(const AutomaticDecisionJournal&) = delete;

    std::size_t capacity() const { return capacity_; }

    void record(AutomaticDecision decision);
    // Oldest first.
    std::vector<AutomaticDecision> entries() const;
    // A JSON array of all entries, oldest first, pretty-printed with sorted
    // keys. Throws EncodingError for a number JSON cannot hold.
    Bytes data() const;

private:
    const std::size_t capacity_;
    StateLocked<std::deque<AutomaticDecision>> entries_{{}, "automatic-decision-journal"};
};

}  // namespace corvane
