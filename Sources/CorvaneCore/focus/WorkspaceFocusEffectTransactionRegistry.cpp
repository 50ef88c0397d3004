/*
 * Files one effect lease per focus transition and runs the transition's effects, and later their
 * compensation, under the arbitration's authority. A forward effect finds or creates the entry,
 * runs inside the effect application gate and then files the compensation lease it ended with.
 * Compensating or abandoning removes the entry. The registry's lock is released before the gate is
 * entered, so operations run without it and the entry can change meanwhile.
 */
#include "CorvaneCore/focus/WorkspaceFocusEffectTransactionRegistry.hpp"

#include <exception>
#include <utility>

#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"

namespace corvane {

WorkspaceFocusEffectTransactionRegistry::WorkspaceFocusEffectTransactionRegistry(Runtime& runtime) : entries_(runtime.makeMutex(kLockName)) {}

std::optional<WorkspaceFocusEffectTransactionRegistry::Entry> WorkspaceFocusEffectTransactionRegistry::entryForForwardEffect(
    FocusTransitionID transactionID, const ExplicitWorkspaceOperationCapability& capability, const std::set<std::string>& affectedProfileIDs,
    ModelCommitArbitration& arbitration) {
    return entries_.withLock([&](std::map<FocusTransitionID, Entry>& entries) -> std::optional<Entry> {
        const auto found = entries.find(transactionID);
        if (found != entries.end()) {
            // A filed transition accepts only the same capability and profiles: filed with {"A"},
            // a request for {"A", "B"} is refused and its operation does not run.
            if (found->second.capability != capability || found->second.affectedProfileIDs != affectedProfileIDs) return std::nullopt;
            return found->second;
        }
        // Issued while the lock is held, so two threads starting the same transition cannot each
        // obtain a lease for it.
        auto lease = arbitration.issueExplicitEffectLease(capability.closureIntent, affectedProfileIDs);
        // A refusal files nothing, so a later call asks the arbitration afresh.
        if (!lease) return std::nullopt;
        Entry entry{capability, affectedProfileIDs, std::move(*lease), std::nullopt};
        entries.emplace(transactionID, entry);
        return entry;
    });
}

// The forward effect works on a copy of the entry, so its compensation lease has to be carried
// back. By then the entry may be gone, because compensation or abandonment can run while the
// effect does.
void WorkspaceFocusEffectTransactionRegistry::writeBackCompensation(FocusTransitionID transactionID, const Entry& entry) {
    entries_.withLock([&](std::map<FocusTransitionID, Entry>& entries) {
        const auto found = entries.find(transactionID);
        // A newer lease (the entry was taken and filed again) keeps its own.
        if (found == entries.end() || found->second.effectLease != entry.effectLease) return;
        found->second.compensation = entry.compensation;
    });
}

bool WorkspaceFocusEffectTransactionRegistry::performExplicitForwardEffect(FocusTransitionID transactionID,
                                                                           const ExplicitWorkspaceOperationCapability& capability,
                                                                           const std::set<std::string>& affectedProfileIDs,
                                                                           ModelCommitArbitration& arbitration,
                                                                           const std::function<void()>& operation) {
    auto entry = entryForForwardEffect(transactionID, capability, affectedProfileIDs, arbitration);
    if (!entry) return false;
    // Stays empty when the arbitration declines to run the operation; that, not the bool inside,
    // is what the result reports.
    std::optional<bool> ran;
    try {
        ran = arbitration.effectApplicationGate().withCriticalSection([&] {
            return arbitration.performExplicitEffectIfAuthorized<bool>(entry->effectLease, entry->compensation,
                                                                       WindowClosureExplicitEffectOperation<bool>([&] {
                                                                           operation();
                                                                           return true;
                                                                       }));
        });
    } catch (...) {
        // An operation that throws may already have changed something, so its compensation lease
        // is filed before the exception travels on.
        writeBackCompensation(transactionID, *entry);
        throw;
    }
    writeBackCompensation(transactionID, *entry);
    return ran.has_value();
}

bool WorkspaceFocusEffectTransactionRegistry::performExplicitCompensation(FocusTransitionID transactionID,
                                                                          const ExplicitWorkspaceOperationCapability& capability,
                                                                          const std::set<std::string>& affectedProfileIDs,
                                                                          ModelCommitArbitration& arbitration,
                                                                          const std::function<void()>& operation) {
    // Taking the lease and erasing the entry in one locked step lets only one caller have it. The
    // entry is not put back if the compensation is then refused or throws.
    const auto compensation = entries_.withLock(
        [&](std::map<FocusTransitionID, Entry>& entries) -> std::optional<WindowClosureExplicitCompensationLease> {
            const auto found = entries.find(transactionID);
            // A mismatch leaves the entry in place for the caller that does match.
            if (found == entries.end() || found->second.capability != capability || found->second.affectedProfileIDs != affectedProfileIDs) {
                return std::nullopt;
            }
            auto taken = found->second.compensation;
            entries.erase(found);
            return taken;
        });
    // Also false when the entry held no compensation lease; that entry has been erased all the
    // same.
    if (!compensation) return false;
    const auto ran = arbitration.effectApplicationGate().withCriticalSection([&] {
        return arbitration.performExplicitCompensationIfAuthorized<bool>(*compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                                                                             operation();
                                                                             return true;
                                                                         }));
    });
    return ran.has_value();
}

void WorkspaceFocusEffectTransactionRegistry::abandon(FocusTransitionID transactionID, ModelCommitArbitration& arbitration) {
    // Needs only the id, unlike compensation, which must match capability and profiles too. An
    // unknown id does nothing.
    const auto compensation = entries_.withLock(
        [&](std::map<FocusTransitionID, Entry>& entries) -> std::optional<WindowClosureExplicitCompensationLease> {
            const auto found = entries.find(transactionID);
            if (found == entries.end()) return std::nullopt;
            auto taken = found->second.compensation;
            entries.erase(found);
            return taken;
        });
    // Discarded after the registry's lock is released, and only when an effect left a lease
    // behind.
    if (compensation) arbitration.discardExplicitCompensation(*compensation);
}

bool WorkspaceFocusEffectTransactionRegistry::hasEntry(FocusTransitionID transactionID) const {
    // True from the moment a lease is filed, even before any effect has left a compensation.
    return entries_.withLock([&](const std::map<FocusTransitionID, Entry>& entries) { return entries.contains(transactionID); });
}

}  // namespace corvane
