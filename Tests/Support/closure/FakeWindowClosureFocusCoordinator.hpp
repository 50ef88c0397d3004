/*
 * Answers the closure coordinator's questions from values a test sets, so focus code can be driven
 * without real closures running. Setters replace or edit small pieces of state, each behind its
 * own lock, and the overrides read those pieces when the code under test calls them. A few
 * overrides add to the base class instead of replacing it: shutdown, retirement blocking, focus
 * suppression and the closure-sensitive commit end in the base rule. Set the answers before the
 * call that needs them, then read the recorded calls and the observed-focus record afterwards.
 * Unset answers are empty or false, so a fresh fake claims no closure work.
 */
#pragma once

// A closure focus arbiter whose closure work the test sets: which Desktops
// have a focus owner, which destroyed windows closure work still needs and
// which windows it withholds as fallbacks. The explicit effect lease test is
// the arbiter's own rule over those answers. Every predicate call is
// recorded by name.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class FakeWindowClosureFocusCoordinator final : public WindowClosureFocusCoordinator {
public:
    // The three answers share one lock, so a reader sees either the old set or the new one in
    // full, not a mix.
    struct ClosureWork {
        // Matched by exact string. Being a set, it needs one removal to clear an owner however
        // often it was added.
        std::set<std::string> focusOwnerProfileIDs;
        // Adds to the base rule: an identity missing here can still be blocked by the arbiter's
        // own records.
        std::vector<NativeWindowIdentity> identitiesBlockingRetirement;
        std::vector<NativeWindowIdentity> withheldFallbacks;
    };
    // Closure transactions and preflight plans in flight, by their ids.
    void setCurrentClosureAuthorityIDs(std::set<Uuid> ids) {
        // One set backs both closureFocusEffectIsCurrent and closureRecordOwnerMayCommit, so
        // replacing it with an empty set makes both refuse.
        closureAuthorityIDs_.withLock([&](std::set<Uuid>& current) { current = std::move(ids); });
    }
    // Windows whose accepted focus closure work withholds.
    void setAcceptedFocusSuppressions(std::vector<NativeWindowIdentity> identities) {
        suppressions_.withLock([&](std::vector<NativeWindowIdentity>& current) { current = std::move(identities); });
    }

    using WindowClosureFocusCoordinator::WindowClosureFocusCoordinator;

    // Replaces everything at once, including owners added through setFocusOwner. After
    // setFocusOwner("a", true), passing a work value with no owners leaves "a" unowned.
    void setClosureWork(ClosureWork work) {
        work_.withLock([&](ClosureWork& current) { current = std::move(work); });
    }
    // Edits one Desktop in place and leaves the other owners, the blocking identities and the
    // withheld fallbacks as they were.
    void setFocusOwner(const std::string& profileID, bool owns) {
        work_.withLock([&](ClosureWork& work) {
            if (owns) {
                work.focusOwnerProfileIDs.insert(profileID);
            } else {
                // Erasing an id that isn't there does nothing, so releasing an owner twice is
                // harmless.
                work.focusOwnerProfileIDs.erase(profileID);
            }
        });
    }
    // Entries are in call order. Some predicates append an argument after a space, such as
    // "closureOwnershipBlocksRetirement 7" for window 7, so a test must compare the whole string.
    // Overrides that don't call record(), such as the transaction and plan lookups, leave no
    // entry.
    std::vector<std::string> predicateCalls() const { return calls_.snapshot(); }

    // Recorded like a predicate; the test's closure work stays as set.
    void invalidateForTopologyOrManagementChange() override { record("invalidateForTopologyOrManagementChange"); }

    // The arbiter's own bookkeeping of a known intent, recorded.
    void invalidateForKnownIntent(const std::optional<KnownIntentBinding>& binding) override {
        record("invalidateForKnownIntent");
        // Drawn before the state lock is taken, so the generator's lock is never held inside it
        // here. The id comes from a seeded generator and so repeats from run to run for the same
        // order of calls.
        const Uuid authorityID = uuids_.withLock([](SeededUuidGenerator& uuids) { return uuids.makeUuid(); });
        state().withLock([&](State& state) { recordKnownIntent(state, binding, authorityID); });
    }
    // Recorded, with the test's probe run first, then the arbiter's shutdown.
    void shutdown() override {
        // Recorded ahead of the probe, so a probe that reads predicateCalls already finds this
        // entry.
        record("shutdown");
        if (onShutdown) onShutdown();
        WindowClosureFocusCoordinator::shutdown();
    }
    // Has no lock of its own, so set it before another thread can call shutdown. Left empty, it is
    // skipped.
    std::function<void()> onShutdown;

    // Runs inside each retirement check, under the state lock (a test's
    // probe of what happens between a check and the commit).
    std::function<void()> onRetirementCheck;
    // Processes whose windows a closure's plan is about to focus.
    void setPlannedSuccessorProcesses(std::set<std::int32_t> pids) {
        plannedSuccessors_.withLock([&](std::set<std::int32_t>& current) { current = std::move(pids); });
    }
    // Matches on the process id alone; no window or Desktop takes part in the answer.
    bool preflightPlanFocusesProcess(std::int32_t pid) const override {
        record("preflightPlanFocusesProcess");
        return plannedSuccessors_.withLock([&](const std::set<std::int32_t>& pids) { return pids.contains(pid); });
    }
    // Focused windows the test closed, with when each close was observed.
    void setClosedFocusedWindows(std::vector<std::pair<NativeWindowIdentity, double>> closes) {
        closedFocusedWindows_.withLock([&](std::vector<std::pair<NativeWindowIdentity, double>>& current) { current = std::move(closes); });
    }
    // Returns the first match in the order the test listed the closes, not the latest one. With
    // closes at 5, 12 and 20 for one process and an activation at 10, the window closed at 12 is
    // returned.
    std::optional<NativeWindowIdentity> focusedWindowClosedAfter(std::int32_t pid, double activatedAtUptime) const override {
        record("focusedWindowClosedAfter");
        return closedFocusedWindows_.withLock([&](const std::vector<std::pair<NativeWindowIdentity, double>>& closes) -> std::optional<NativeWindowIdentity> {
            for (const auto& [identity, closedAt] : closes) {
                // Strictly later: a close observed at the very moment of activation doesn't count.
                if (identity.process.pid == pid && closedAt > activatedAtUptime) return identity;
            }
            return std::nullopt;
        });
    }
    // Windows the window manager activated on its own during a closure.
    void setWindowManagersFallbacks(std::vector<NativeWindowIdentity> identities) {
        windowManagersFallbacks_.withLock([&](std::vector<NativeWindowIdentity>& current) { current = std::move(identities); });
    }
    // Compares the full native identity, so sharing a process with a listed window is not enough.
    bool isWindowManagersClosureFallback(const NativeWindowIdentity& nativeIdentity) const override {
        record("isWindowManagersClosureFallback");
        return windowManagersFallbacks_.withLock(
            [&](const std::vector<NativeWindowIdentity>& identities) { return std::ranges::find(identities, nativeIdentity) != identities.end(); });
    }
    // Quit applications: recorded like a predicate.
    void noteFallbackProcessTerminated(const ProcessInstanceIdentity& process) override {
        // The process id goes into the call text and nothing else changes; fallbacks the test
        // listed for that process stay listed.
        record("noteFallbackProcessTerminated " + std::to_string(process.pid));
    }

    // A Desktop the test made closure work own suppresses its unverified
    // focus as well.
    bool shouldSuppressFocusPresentation(const std::string& profileID) const override {
        // The lock is released before the base rule runs, so the two are never nested by this
        // method. Setting an owner can turn suppression on, but removing it can't turn off
        // suppression the base decides on.
        const bool owned = work_.withLock([&](const ClosureWork& work) { return work.focusOwnerProfileIDs.contains(profileID); });
        return owned || WindowClosureFocusCoordinator::shouldSuppressFocusPresentation(profileID);
    }
    // The time and the state are ignored, so ownership doesn't expire: it lasts until the test
    // clears it. This also makes it the ownership input of explicitEffectLeaseIsCurrent.
    bool activeFocusOwnerExists(const std::string& profileID, double, const State&) const override {
        record("activeFocusOwnerExists " + profileID);
        return work_.withLock([&](const ClosureWork& work) { return work.focusOwnerProfileIDs.contains(profileID); });
    }

    // The test's windows, and those the arbiter's own records still need
    // (reservations the test seeds in the state).
    bool closureOwnershipBlocksRetirement(const NativeWindowIdentity& identity, double now, const State& state) const override {
        record("closureOwnershipBlocksRetirement " + std::to_string(identity.windowID));
        // Runs before the work lock is taken, so a probe may call setClosureWork and the change
        // already counts in this same check.
        if (onRetirementCheck) onRetirementCheck();
        // A hit in the test's list settles the answer; the base rule is asked just for the rest.
        if (work_.withLock([&](const ClosureWork& work) { return contains(work.identitiesBlockingRetirement, identity); })) return true;
        return WindowClosureFocusCoordinator::closureOwnershipBlocksRetirement(identity, now, state);
    }

    // The checks run from shutdown and intent to ownership. A lease that fails early adds no
    // activeFocusOwnerExists entries, which shows in the recorded calls.
    bool explicitEffectLeaseIsCurrent(const WindowClosureExplicitEffectLease& lease, double now, const State& state) const override {
        record("explicitEffectLeaseIsCurrent");
        if (state.isShuttingDown || state.explicitIntentAuthority != lease.explicitIntentAuthority) return false;
        // The authority carries its own copy of the intent revision, so equal authorities are not
        // enough: the state may have moved to a newer known intent since.
        if (lease.explicitIntentAuthority.knownIntentRevision != state.knownIntentRevision) return false;
        // A lease taken at ownership generation 3 is stale once the state reaches 4, even if no
        // Desktop has an owner now.
        if (lease.ownershipGeneration != state.focusOwnershipGeneration) return false;
        // One owned Desktop is enough to refuse the whole lease, and the loop stops there. A lease
        // that names no Desktop passes this step.
        for (const auto& profileID : lease.profileIDs) {
            if (activeFocusOwnerExists(profileID, now, state)) return false;
        }
        return true;
    }

    // The Desktop and its revision are ignored, so a listed window is withheld on whichever
    // Desktop is asked about.
    bool nativeIdentityIsWithheldFallback(const NativeWindowIdentity& identity, const std::string&, const WorkspaceProfileRevision&,
                                          const State&) const override {
        record("nativeIdentityIsWithheldFallback " + std::to_string(identity.windowID));
        return work_.withLock([&](const ClosureWork& work) { return contains(work.withheldFallbacks, identity); });
    }

    // A lease or plan filed in the closure work, for exactly its Desktop and
    // generation, before its deadline.
    bool closureFocusEffectIsCurrent(const WindowClosureFocusEffectAuthority& authority, std::uint64_t operationGeneration,
                                     const std::set<std::string>& affectedProfileIDs, double now, const State&) const override {
        record("closureFocusEffectIsCurrent");
        // The authority holds one of several closure types, and the generic lambda is compiled for
        // each, so all of them must offer the Desktop, generation and deadline read below.
        return std::visit(
            [&](const auto& closure) {
                Uuid id;
                // Chooses the id at compile time: a type with a transactionID is looked up by it,
                // any other by its own id. Both are searched in the same set of current
                // authorities.
                if constexpr (requires { closure.transactionID; }) {
                    id = closure.transactionID;
                } else {
                    id = closure.id;
                }
                const bool filed = closureAuthorityIDs_.withLock([&](const std::set<Uuid>& ids) { return ids.contains(id); });
                // The affected Desktops must be exactly the closure's own. For a closure on "a",
                // both {"a", "b"} and an empty set fail. The deadline is inclusive, so with a
                // deadline of 100 a check at 100 still passes.
                return filed && affectedProfileIDs == std::set<std::string>{closure.profileID} && closure.operationGeneration == operationGeneration &&
                       now <= closure.deadlineUptime;
            },
            authority.value);
    }

    bool suppressesAcceptedFocus(const std::optional<NativeWindowIdentity>& identity, const std::string&, const WorkspaceProfileRevision&) const override {
        record("suppressesAcceptedFocus");
        // With no window there is nothing to look up, so the answer is false, though the call is
        // still recorded.
        if (!identity) return false;
        return suppressions_.withLock([&](const std::vector<NativeWindowIdentity>& identities) { return contains(identities, *identity); });
    }

    // Runs before the arbiter takes up a closure-sensitive commit (a test's
    // probe of what happens between a token and its commit).
    std::function<void()> beforeClosureSensitiveCommit;
    bool commitClosureSensitiveMutationIfAuthorized(const OwnedFocusMutationToken& token,
                                                    const std::optional<ExplicitWorkspaceOperationAuthority>& currentExplicitAuthority,
                                                    const WorkspaceClosureSensitiveCommitOperation& commit) override {
        // No lock is taken here before the probe, so it can change the test's answers and the base
        // commit then runs against the changed ones.
        if (beforeClosureSensitiveCommit) beforeClosureSensitiveCommit();
        return WindowClosureFocusCoordinator::commitClosureSensitiveMutationIfAuthorized(token, currentExplicitAuthority, commit);
    }

    // Observed focus changes: the test sets the hand-off, the baseline
    // answers and the involuntary-fallback answer; what the focus model
    // records, completes and re-arms is kept in order.
    struct ObservedFocusClosureWork {
        std::optional<WindowClosureObservationHandoff> handoff{};
        bool fallbackWasInBaseline = false;
        std::optional<WindowClosureFallbackRestorationState> restorationState{};
        bool preservesActivationRecency = false;
    };
    // Grows for as long as the fake lives. Setting new observed work changes the answers but
    // doesn't clear what was recorded.
    struct ObservedFocusClosureRecord {
        // Each handoff id is paired with whether its focus change was committed, so a refused
        // handoff can be told from a successful one.
        std::vector<std::pair<Uuid, bool>> completedHandoffs{};
        std::vector<FocusDisplacement> displacements{};
        std::vector<Uuid> reconciledDisplacements{};
        std::vector<Uuid> armReevaluations{};
    };
    void setObservedFocusClosureWork(ObservedFocusClosureWork work) {
        observedWork_.withLock([&](ObservedFocusClosureWork& current) { current = std::move(work); });
    }
    ObservedFocusClosureRecord observedFocusClosureRecord() const { return observedRecord_.snapshot(); }

    // The window goes into the call text but doesn't select the answer. The handoff isn't used up
    // either: repeated calls return the same one until the test replaces it.
    std::optional<WindowClosureObservationHandoff> callbackHandoff(const NativeWindowIdentity& identity, double, const std::string&,
                                                                   const WorkspaceProfileRevision&, std::uint64_t) override {
        record("callbackHandoff " + std::to_string(identity.windowID));
        return observedWork_.withLock([](const ObservedFocusClosureWork& work) { return work.handoff; });
    }
    // Accepts every completion, including repeated or unknown ids, and leaves the scripted handoff
    // in place. The record is where a test finds duplicates.
    bool completeCallbackHandoff(const WindowClosureObservationHandoff& handoff, bool committed) override {
        observedRecord_.withLock([&](ObservedFocusClosureRecord& r) { r.completedHandoffs.emplace_back(handoff.id, committed); });
        return true;
    }
    // One flag answers for every closure and window; a test that needs different answers must
    // change it between calls.
    bool wasPresentInFocusedCanonicalBaseline(const Uuid&, const NativeWindowIdentity&) override {
        return observedWork_.withLock([](const ObservedFocusClosureWork& work) { return work.fallbackWasInBaseline; });
    }
    std::optional<WindowClosureFallbackRestorationState> fallbackRestorationStateInFocusedBaseline(const Uuid&, const NativeWindowIdentity&) override {
        return observedWork_.withLock([](const ObservedFocusClosureWork& work) { return work.restorationState; });
    }
    bool shouldPreserveActivationRecencyForInvoluntaryFallback(const std::string&, const Uuid&, std::int64_t, const NativeWindowIdentity&, double,
                                                               std::uint64_t) override {
        return observedWork_.withLock([](const ObservedFocusClosureWork& work) { return work.preservesActivationRecency; });
    }
    void recordFocusDisplacement(const FocusDisplacement& displacement) override {
        observedRecord_.withLock([&](ObservedFocusClosureRecord& r) { r.displacements.push_back(displacement); });
    }
    void markDisplacementReconciledNormally(const Uuid& previousTrackingID) override {
        observedRecord_.withLock([&](ObservedFocusClosureRecord& r) { r.reconciledDisplacements.push_back(previousTrackingID); });
    }
    // Starts no timer: the id is kept so a test can check that a re-evaluation was asked for.
    void scheduleArmReevaluation(const Uuid& previousTrackingID) override {
        observedRecord_.withLock([&](ObservedFocusClosureRecord& r) { r.armReevaluations.push_back(previousTrackingID); });
    }

    // Closure transactions and preflight plans the test files under focus
    // transitions. A WorkArea holds the lease of the last transaction filed
    // for it; an ended one (`terminalSignaled`) runs under no transition.
    struct ClosureTransactionRecord {
        WindowClosureLease lease;
        FocusTransitionID focusTransitionID{};
        bool terminalSignaled = false;
    };
    struct PreflightPlanRecord {
        WindowClosurePreflightFocusPlanToken token;
        // A plan without a transition can't be found by preflightPlanToken, since an empty
        // optional equals no id, but it can still be current by its plan id.
        std::optional<FocusTransitionID> transitionID{};
        bool terminalSignaled = false;
    };
    // Order matters: isCurrent takes the last record for a WorkArea, while the lookups by
    // transition or transaction id take the first match.
    void setClosureTransactions(std::vector<ClosureTransactionRecord> records) {
        transactions_.withLock([&](std::vector<ClosureTransactionRecord>& current) { current = std::move(records); });
    }
    void setPreflightPlans(std::vector<PreflightPlanRecord> records) {
        plans_.withLock([&](std::vector<PreflightPlanRecord>& current) { current = std::move(records); });
    }
    // What the closure work answers for a visible presentation it owns.
    void setClosureVisiblePresentationIsCurrent(bool current) {
        closurePresentationIsCurrent_.withLock([&](bool& value) { value = current; });
    }

    // Ended transactions are skipped, so a later live record under the same transition can still
    // be found.
    std::optional<WindowClosureLease> transactionLease(FocusTransitionID focusTransitionID) const override {
        return transactions_.withLock([&](const std::vector<ClosureTransactionRecord>& records) -> std::optional<WindowClosureLease> {
            for (const auto& record : records) {
                if (!record.terminalSignaled && record.focusTransitionID == focusTransitionID) return record.lease;
            }
            return std::nullopt;
        });
    }
    // Unlike the lookup by transition, this one also finds ended transactions, as it searches by
    // id alone.
    std::optional<WindowClosureLease> transactionLease(const Uuid& transactionID) const override {
        const auto record = transactionRecord(transactionID);
        if (!record) return std::nullopt;
        return record->lease;
    }
    std::optional<FocusTransitionID> transactionFocusTransitionID(const Uuid& transactionID) const override {
        const auto record = transactionRecord(transactionID);
        if (!record) return std::nullopt;
        return record->focusTransitionID;
    }
    bool isCurrent(const WindowClosureLease& lease, std::uint64_t operationGeneration, std::optional<double> now,
                   double minimumRemainingTime) const override {
        // An explicit time lets the caller judge the lease at that moment; without one the
        // coordinator's clock decides.
        const double at = now.value_or(clock().uptime());
        const bool held = transactions_.withLock([&](const std::vector<ClosureTransactionRecord>& records) {
            // The last match wins. If T1 and then T2 are filed for the same Desktop and WorkArea,
            // T1's lease stops being current, even when T2 has ended. The pointer refers into the
            // locked list and must not leave this lambda.
            const ClosureTransactionRecord* holder = nullptr;
            for (const auto& record : records) {
                if (record.lease.profileID == lease.profileID && record.lease.workAreaID == lease.workAreaID) holder = &record;
            }
            return holder && holder->lease.transactionID == lease.transactionID;
        });
        const auto knownIntentRevision = state().withLock([](const State& state) { return state.knownIntentRevision; });
        // The remaining time may equal the minimum: with a deadline of 100 at time 97, a minimum
        // of 3 passes and 4 fails. A negative minimum counts as 0, so it can't revive an expired
        // lease.
        return held && lease.operationGeneration == operationGeneration && lease.knownIntentRevision == knownIntentRevision &&
               std::max(minimumRemainingTime, 0.0) <= lease.deadlineUptime - at;
    }
    std::optional<WindowClosurePreflightFocusPlanToken> preflightPlanToken(FocusTransitionID focusTransitionID) const override {
        return plans_.withLock([&](const std::vector<PreflightPlanRecord>& records) -> std::optional<WindowClosurePreflightFocusPlanToken> {
            for (const auto& record : records) {
                if (!record.terminalSignaled && record.transitionID == focusTransitionID) return record.token;
            }
            return std::nullopt;
        });
    }
    // Empty in two cases: no live plan has this id, or the plan has no transition.
    std::optional<FocusTransitionID> preflightPlanFocusTransitionID(const Uuid& planID) const override {
        const auto record = livePlan(planID);
        if (!record) return std::nullopt;
        return record->transitionID;
    }
    bool isCurrent(const WindowClosurePreflightFocusPlanToken& token, std::uint64_t operationGeneration) const override {
        const double now = clock().uptime();
        // Both values are read under one lock, so they describe the same state.
        const auto [shuttingDown, knownIntentRevision] =
            state().withLock([](const State& state) { return std::pair{state.isShuttingDown, state.knownIntentRevision}; });
        // The deadline is exclusive here: with a deadline of 100, a check at 100 fails. The plan
        // must also still be filed and not ended, so marking it ended invalidates tokens already
        // handed out.
        return !shuttingDown && livePlan(token.id) && token.operationGeneration == operationGeneration &&
               token.knownIntentRevision == knownIntentRevision && now < token.deadlineUptime;
    }
    using WindowClosureFocusCoordinator::closureVisiblePresentationAuthorityIsCurrent;
    // Gives the test's flag for whatever authority, time or state is passed, and is false until
    // set. The using declaration above keeps the base's other overloads callable.
    bool closureVisiblePresentationAuthorityIsCurrent(const VisibleTargetPresentationAuthority&, double, const State&) const override {
        return closurePresentationIsCurrent_.snapshot();
    }

protected:
    // Closure transactions, handed-over callbacks and terminal
    // reconciliations may commit focus while their id is among the current
    // closure authorities and, for the latter two, for the request's Desktop.
    bool closureRecordOwnerMayCommit(const FocusMutationRequest& request, double, const State&) const override {
        Uuid id;
        if (const auto* transaction = request.ownerKind.as<FocusMutationOwnerKind::ClosureTransaction>()) {
            id = transaction->transactionID;
        } else if (const auto* handoff = request.ownerKind.as<FocusMutationOwnerKind::CallbackHandoff>()) {
            id = handoff->handoffID;
        } else if (const auto* terminal = request.ownerKind.as<WindowClosureTerminalReconciliationToken>()) {
            // As the arbiter's own rule: a clear names no window; a focus
            // commit names exactly the known successor.
            const bool namesSuccessorOrNothing =
                request.observedNativeIdentity ? terminal->knownSuccessorNativeIdentity == request.observedNativeIdentity &&
                                                     terminal->knownSuccessorTrackingID == request.observedTrackingID
                                               : !request.observedTrackingID;
            // With a known successor of window W1 tracked as T1, a request for W1 and T1 passes
            // and W1 with T2 fails. A clear passes with neither named, but fails if it still
            // carries a tracking id.
            if (terminal->profileID != request.profileID || !namesSuccessorOrNothing) return false;
            id = terminal->id;
        } else {
            // Other owner kinds are refused before the set of authorities is looked at.
            return false;
        }
        return closureAuthorityIDs_.withLock([&](const std::set<Uuid>& ids) { return ids.contains(id); });
    }

private:
    // Returns a copy, so callers can read it after the lock is released. Ended transactions are
    // included; callers that need a live one must check for themselves.
    std::optional<ClosureTransactionRecord> transactionRecord(const Uuid& transactionID) const {
        return transactions_.withLock([&](const std::vector<ClosureTransactionRecord>& records) -> std::optional<ClosureTransactionRecord> {
            for (const auto& record : records) {
                if (record.lease.transactionID == transactionID) return record;
            }
            return std::nullopt;
        });
    }
    // Skips ended plans, so an ended plan and one never filed look the same to callers.
    std::optional<PreflightPlanRecord> livePlan(const Uuid& planID) const {
        return plans_.withLock([&](const std::vector<PreflightPlanRecord>& records) -> std::optional<PreflightPlanRecord> {
            for (const auto& record : records) {
                if (record.token.id == planID && !record.terminalSignaled) return record;
            }
            return std::nullopt;
        });
    }
    static bool contains(const std::vector<NativeWindowIdentity>& identities, const NativeWindowIdentity& identity) {
        for (const auto& candidate : identities) {
            if (candidate == identity) return true;
        }
        return false;
    }
    // Const so that the const predicates can call it, which is why the call list is mutable.
    void record(std::string call) const {
        calls_.withLock([&](std::vector<std::string>& calls) { calls.push_back(std::move(call)); });
    }

    StateLocked<ClosureWork> work_{{}, "fake-closure-work"};
    StateLocked<ObservedFocusClosureWork> observedWork_{{}, "fake-closure-observed-work"};
    StateLocked<ObservedFocusClosureRecord> observedRecord_{{}, "fake-closure-observed-record"};
    StateLocked<std::set<Uuid>> closureAuthorityIDs_{{}, "fake-closure-authorities"};
    StateLocked<std::vector<NativeWindowIdentity>> suppressions_{{}, "fake-closure-suppressions"};
    StateLocked<std::vector<NativeWindowIdentity>> windowManagersFallbacks_{{}, "fake-closure-window-managers-fallbacks"};
    StateLocked<std::set<std::int32_t>> plannedSuccessors_{{}, "fake-closure-planned-successors"};
    StateLocked<std::vector<std::pair<NativeWindowIdentity, double>>> closedFocusedWindows_{{}, "fake-closure-closed-focused-windows"};
    StateLocked<std::vector<ClosureTransactionRecord>> transactions_{{}, "fake-closure-transactions"};
    StateLocked<std::vector<PreflightPlanRecord>> plans_{{}, "fake-closure-preflight-plans"};
    StateLocked<bool> closurePresentationIsCurrent_{false, "fake-closure-presentation"};
    // The fixed seed gives each new fake the same sequence of ids.
    StateLocked<SeededUuidGenerator> uuids_{SeededUuidGenerator(41), "fake-closure-uuids"};
    mutable StateLocked<std::vector<std::string>> calls_{{}, "fake-closure-calls"};
};

}  // namespace corvane
