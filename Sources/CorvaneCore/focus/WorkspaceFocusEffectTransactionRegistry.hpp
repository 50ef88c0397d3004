#pragma once

// The explicit effect leases of each focus transition. All explicit
// effects of one transition share one capability, one set of affected
// Desktops and one effect lease from the closure focus arbiter; each
// forward effect leaves a one-shot compensation lease behind that a
// rollback of the same transition must present. An entry lives from the
// transition's first explicit effect until its compensation is taken or
// its owner finishes the transition.
//
// Its lock comes after the focus transition coordinator's and before the
// closure arbiter's state lock (taken inside it to issue a lease); it is
// never held while an effect runs.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectLease.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class ModelCommitArbitration;

class WorkspaceFocusEffectTransactionRegistry {
public:
    static constexpr const char* kLockName = "corvane.focus-effect-registry";

    explicit WorkspaceFocusEffectTransactionRegistry(Runtime& runtime);

    // True when the effect ran under a lease current before and after it;
    // false when it did not run or its lease went stale meanwhile. A
    // transition's explicit effects cannot change owner or Desktops. The
    // operation's error propagates after the entry was written back.
    bool performExplicitForwardEffect(FocusTransitionID transactionID, const ExplicitWorkspaceOperationCapability& capability,
                                      const std::set<std::string>& affectedProfileIDs, ModelCommitArbitration& arbitration,
                                      const std::function<void()>& operation);
    // Takes the entry's compensation lease (once) and runs the compensation
    // under it; true when it ran.
    bool performExplicitCompensation(FocusTransitionID transactionID, const ExplicitWorkspaceOperationCapability& capability,
                                     const std::set<std::string>& affectedProfileIDs, ModelCommitArbitration& arbitration,
                                     const std::function<void()>& operation);
    // Removes the entry and withdraws a compensation lease not yet used.
    void abandon(FocusTransitionID transactionID, ModelCommitArbitration& arbitration);

    // Whether the transition has an entry (for diagnostics and tests).
    bool hasEntry(FocusTransitionID transactionID) const;

private:
    struct Entry {
        ExplicitWorkspaceOperationCapability capability;
        std::set<std::string> affectedProfileIDs;
        WindowClosureExplicitEffectLease effectLease;
        std::optional<WindowClosureExplicitCompensationLease> compensation;
    };

    // The transition's entry for that owner and scope, made with a fresh
    // lease when there is none; none when refused.
    std::optional<Entry> entryForForwardEffect(FocusTransitionID transactionID, const ExplicitWorkspaceOperationCapability& capability,
                                               const std::set<std::string>& affectedProfileIDs, ModelCommitArbitration& arbitration);
    void writeBackCompensation(FocusTransitionID transactionID, const Entry& entry);

    Locked<std::map<FocusTransitionID, Entry>> entries_;
};

}  // namespace corvane
