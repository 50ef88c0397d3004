#pragma once

// The newest automatic decisions, kept in memory for the diagnostics export.
// Recording appends under the lock and drops the oldest entries beyond the
// capacity; exporting copies under the lock and encodes outside it.
//
// The model signatures of a committed decision grow with the windows, and
// most repeat: the one before an update is the one after the update before
// it, and an update that moved nothing has both equal. Each is shared with
// the same decision's or the newest entry's when equal, so that a full
// journal holds each distinct signature about once. While windows are tiled
// each update changes the signature in a few windows' parts: a signature is
// held part by part ("|" between parts), each part shared with an equal one
// of the newest signature (WorkspaceTraceRows.hpp). The candidate signature
// is the same from one decision to the next while the desktop is still (every
// safety tick records one), so it is shared with the newest entry's when equal.
// A decision's proposal, committed mutations and effects hold each mutation
// once (AutomaticDecisionMutations.hpp).

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "CorvanePlatform/Bytes.hpp"
#include "CorvaneCore/workspace/AutomaticDecision.hpp"
#include "CorvaneCore/workspace/AutomaticDecisionMutations.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceTraceRows.hpp"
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
    // The same for a decision whose proposal another record holds too: it
    // is `proposal`, and the decision's own is none.
    void record(AutomaticDecision decision, SharedAutomaticUpdateProposal proposal);
    // Oldest first.
    std::vector<AutomaticDecision> entries() const;
    // A JSON array of all entries, oldest first, pretty-printed with sorted
    // keys. Throws EncodingError for a number JSON cannot hold.
    Bytes data() const;

private:
    using SharedSignatures = std::vector<SharedWorkspaceTraceRows<std::string>>;

    using SharedCandidate = std::shared_ptr<const std::string>;

    struct Entry {
        // Its candidate and model signatures are held in `candidate` and
        // `modelDiffs`, shared with other entries; its proposal, committed
        // mutations and effects in `mutations`.
        AutomaticDecision decision;
        SharedCandidate candidate;
        SharedSignatures modelDiffs;
        AutomaticDecisionMutations mutations;
    };

    const std::size_t capacity_;
    StateLocked<std::deque<Entry>> entries_{{}, "automatic-decision-journal"};
};

}  // namespace corvane
