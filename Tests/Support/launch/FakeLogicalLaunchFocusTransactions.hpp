/*
 * Keeps a locked table from transition to a lease and two flags, which a test fills and the code
 * under test reads through the interface. Both currency queries note the question first and then
 * answer from a copy of the entry, so asking about an absent transition is still recorded and
 * yields false. The table and the question list have separate locks, and no method holds both at
 * once.
 */
#pragma once

// Launch focus leases a test files under focus transitions, with the two
// currency answers the test sets for each. A removed transition has no
// lease and is current for nothing. The currency questions are recorded by
// name, with the Desktop asked about.

#include <map>
#include <string>
#include <vector>

#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/presentation/LogicalLaunchFocusTransactions.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane::testing {

class FakeLogicalLaunchFocusTransactions final : public LogicalLaunchFocusTransactions {
public:
    struct Entry {
        LogicalLaunchFocusTransactionLease lease;
        bool focusLeaseIsCurrent = true;
        bool continuationIsCurrent = true;
    };
    void set(FocusTransitionID transactionID, Entry entry) {
        // Replaces the whole entry, so setting a transition again also puts both flags back to
        // true unless the new entry says otherwise.
        entries_.withLock([&](Entries& entries) { entries.insert_or_assign(transactionID, std::move(entry)); });
    }
    void setFocusLeaseIsCurrent(FocusTransitionID transactionID, bool current) {
        // at() throws std::out_of_range for a transition that was not set or was already removed,
        // so set has to come first.
        entries_.withLock([&](Entries& entries) { entries.at(transactionID).focusLeaseIsCurrent = current; });
    }
    void setContinuationIsCurrent(FocusTransitionID transactionID, bool current) {
        entries_.withLock([&](Entries& entries) { entries.at(transactionID).continuationIsCurrent = current; });
    }
    std::vector<std::string> questions() const { return questions_.snapshot(); }

    // Reading a lease is not recorded as a question and ignores the flags: an entry with both set
    // to false still returns its lease.
    std::optional<LogicalLaunchFocusTransactionLease> lease(FocusTransitionID transactionID) const override {
        const auto entry = find(transactionID);
        if (!entry) return std::nullopt;
        return entry->lease;
    }
    bool logicalLaunchFocusLeaseIsCurrent(FocusTransitionID transactionID, const DesktopProfile& profile) const override {
        record("logicalLaunchFocusLeaseIsCurrent " + profile.nativeSpaceID());
        const auto entry = find(transactionID);
        return entry && entry->focusLeaseIsCurrent;
    }
    bool logicalLaunchPresentationContinuationIsCurrent(FocusTransitionID transactionID) const override {
        record("logicalLaunchPresentationContinuationIsCurrent");
        const auto entry = find(transactionID);
        return entry && entry->continuationIsCurrent;
    }
    void removeLease(FocusTransitionID transactionID) override {
        entries_.withLock([&](Entries& entries) { entries.erase(transactionID); });
    }

private:
    using Entries = std::map<FocusTransitionID, Entry>;
    std::optional<Entry> find(FocusTransitionID transactionID) const {
        // Hands out a copy because callers read it after the lock is released, when removeLease
        // may already have erased the entry.
        return entries_.withLock([&](const Entries& entries) -> std::optional<Entry> {
            const auto found = entries.find(transactionID);
            if (found == entries.end()) return std::nullopt;
            return found->second;
        });
    }
    void record(std::string question) const {
        questions_.withLock([&](std::vector<std::string>& questions) { questions.push_back(std::move(question)); });
    }

    StateLocked<Entries> entries_{{}, "fake-logical-launch-focus-transactions"};
    // Mutable because the currency queries are const and still have to record themselves.
    mutable StateLocked<std::vector<std::string>> questions_{{}, "fake-logical-launch-questions"};
};

}  // namespace corvane::testing
