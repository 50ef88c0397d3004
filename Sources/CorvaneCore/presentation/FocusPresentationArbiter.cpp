/*
 * Decides, once per receipt, whether a focus presentation may change the overlay, and remembers
 * the answer. A receipt must be registered first; it is then either applied or resolved without
 * application, and both ways mark it consumed. Registration raises the highest known epoch, which
 * makes receipts of lower epochs lose. Alongside the outcomes, one presented owner records whose
 * highlight was last published. All of this state is read and changed under one lock, and old
 * consumed receipts are trimmed as new ones are decided.
 */
#include "CorvaneCore/presentation/FocusPresentationArbiter.hpp"

#include "CorvaneCore/shell/Overloaded.hpp"

namespace corvane {

bool FocusPresentationArbiter::registerReceipt(const FocusPresentationReceipt& receipt) {
    return state_.withLock([&](State& state) {
        if (state.isShuttingDown) return false;
        // A forgotten receipt published again is unknown and of an old epoch.
        if (state.highestForgottenEpoch && receipt.focusEpoch <= *state.highestForgottenEpoch && !state.registeredReceiptIDs.contains(receipt.id)) {
            return false;
        }
        // A receipt registers once; a repeat answers false and leaves the epoch alone.
        if (!state.registeredReceiptIDs.insert(receipt.id).second) return false;
        // The maximum never falls. After epoch 7, a receipt of epoch 5 still registers, but
        // applying it gives superseded.
        state.highestRegisteredEpoch = std::max(state.highestRegisteredEpoch, receipt.focusEpoch);
        return true;
    });
}

// The decision is made under the lock and the operation runs after its release, so the overlay's
// work does not hold up other callers. The owner is therefore already updated when the operation
// starts.
FocusPresentationOutcome FocusPresentationArbiter::apply(const FocusPresentationReceipt& receipt, const std::function<void()>& operation) {
    const auto [outcome, runs] = decideApplication(receipt);
    if (runs && operation) operation();
    return outcome;
}

std::pair<FocusPresentationOutcome, bool> FocusPresentationArbiter::decideApplication(const FocusPresentationReceipt& receipt) {
    return state_.withLock([&](State& state) -> std::pair<FocusPresentationOutcome, bool> {
        // Tested first, so during shutdown even an unregistered receipt gets an outcome and no
        // operation runs.
        if (state.isShuttingDown) {
            state.outcomesByReceiptID[receipt.id] = FocusPresentationOutcome::abandonedDuringShutdown;
            return {FocusPresentationOutcome::abandonedDuringShutdown, false};
        }
        // Applying a consumed receipt again returns its recorded outcome without a second run, so
        // applied can be returned although nothing is drawn this time. An unknown receipt has no
        // record and counts as superseded.
        if (!state.registeredReceiptIDs.contains(receipt.id) || state.consumedReceiptIDs.contains(receipt.id)) {
            const auto recorded = state.outcomesByReceiptID.find(receipt.id);
            return {recorded == state.outcomesByReceiptID.end() ? FocusPresentationOutcome::supersededByNewerEpoch : recorded->second, false};
        }
        // Only a strictly lower epoch loses. With 7 as the highest, a receipt of 6 is superseded,
        // while two different receipts of 7 are both decided by their action.
        const auto decision = receipt.focusEpoch < state.highestRegisteredEpoch
                                  ? std::pair{FocusPresentationOutcome::supersededByNewerEpoch, false}
                                  : decideAction(state, receipt);
        // A refusal consumes the receipt just as an application does, so it cannot be tried again
        // later.
        markConsumed(state, receipt, decision.first);
        return decision;
    });
}

std::pair<FocusPresentationOutcome, bool> FocusPresentationArbiter::decideAction(State& state, const FocusPresentationReceipt& receipt) {
    return std::visit(
        Overloaded{
            [&](const FocusPresentationReceipt::PublishAccepted& accepted) -> std::pair<FocusPresentationOutcome, bool> {
                // A publication replaces any owner without comparing; the epoch test in the caller
                // has already settled the order.
                state.presentedOwner = PresentedOwner{receipt.id, receipt.focusEpoch, receipt.profileID, accepted.identity};
                return {FocusPresentationOutcome::applied, true};
            },
            [&](const FocusPresentationReceipt::ClearIfPresentedOwnerMatches& clear) -> std::pair<FocusPresentationOutcome, bool> {
                const auto& owner = state.presentedOwner;
                // Without an identity the clear matches any window of the profile; with one, only
                // that window. Either way another profile's highlight stays.
                const bool matches = owner && owner->profileID == clear.profileID && (!clear.identity || *clear.identity == owner->identity);
                if (!matches) return {FocusPresentationOutcome::alreadyAbsentOrDifferentOwner, false};
                state.presentedOwner.reset();
                return {FocusPresentationOutcome::applied, true};
            },
        },
        receipt.action);
}

void FocusPresentationArbiter::resolveWithoutApplication(const FocusPresentationReceipt& receipt, FocusPresentationOutcome outcome) {
    // Those two come only from an application.
    if (outcome == FocusPresentationOutcome::applied || outcome == FocusPresentationOutcome::alreadyAbsentOrDifferentOwner) return;
    state_.withLock([&](State& state) {
        // The first decision stands: a receipt already consumed keeps its outcome, and the
        // presented owner stays too.
        if (!state.registeredReceiptIDs.contains(receipt.id) || state.consumedReceiptIDs.contains(receipt.id)) return;
        markConsumed(state, receipt, outcome);
        // A hidden overlay shows no highlight, whoever put it there.
        if (outcome == FocusPresentationOutcome::abandonedByPresentationHide) state.presentedOwner.reset();
    });
}

// Gives up ownership only if this very receipt established it. When a later publication has taken
// over, nothing changes and the answer is false. The receipt's recorded outcome is kept.
bool FocusPresentationArbiter::revokePresentedOwner(const FocusPresentationReceipt& establishedBy) {
    return state_.withLock([&](State& state) {
        if (!state.presentedOwner || state.presentedOwner->receiptID != establishedBy.id || state.presentedOwner->focusEpoch != establishedBy.focusEpoch) {
            return false;
        }
        state.presentedOwner.reset();
        return true;
    });
}

// None means undecided, never registered or already forgotten; the three cannot be told apart
// here.
std::optional<FocusPresentationOutcome> FocusPresentationArbiter::confirmedOutcome(const FocusPresentationReceipt& receipt) const {
    return state_.withLock([&](const State& state) -> std::optional<FocusPresentationOutcome> {
        const auto recorded = state.outcomesByReceiptID.find(receipt.id);
        if (recorded == state.outcomesByReceiptID.end()) return std::nullopt;
        return recorded->second;
    });
}

void FocusPresentationArbiter::abandonDuringShutdown() {
    state_.withLock([](State& state) {
        state.isShuttingDown = true;
        // Inserts only where no outcome exists, so receipts decided before shutdown keep theirs.
        for (const auto& id : state.registeredReceiptIDs) state.outcomesByReceiptID.try_emplace(id, FocusPresentationOutcome::abandonedDuringShutdown);
        state.presentedOwner.reset();
    });
}

std::size_t FocusPresentationArbiter::retainedReceiptCount() const {
    return state_.withLock([](const State& state) {
        // Counts entries, not receipts: an undecided receipt adds 1 and a normally consumed one
        // adds 4, one for each container.
        return state.registeredReceiptIDs.size() + state.consumedReceiptIDs.size() + state.outcomesByReceiptID.size() +
               state.consumptionOrder.size();
    });
}

void FocusPresentationArbiter::markConsumed(State& state, const FocusPresentationReceipt& receipt, FocusPresentationOutcome outcome) {
    state.consumedReceiptIDs.insert(receipt.id);
    state.outcomesByReceiptID[receipt.id] = outcome;
    state.consumptionOrder.push_back({receipt.id, receipt.focusEpoch});
    forgetOldestConsumed(state);
}

void FocusPresentationArbiter::forgetOldestConsumed(State& state) {
    // Only receipts that any later one would beat may go; the scan stops at
    // the first that may not, so the newest epoch's receipts stay known.
    while (state.consumptionOrder.size() > kRetainedConsumedReceipts &&
           state.consumptionOrder.front().focusEpoch < state.highestRegisteredEpoch) {
        // Copied because the pop destroys the front element while its id and epoch are still
        // needed.
        const ConsumedReceipt oldest = state.consumptionOrder.front();
        state.consumptionOrder.pop_front();
        state.registeredReceiptIDs.erase(oldest.id);
        state.consumedReceiptIDs.erase(oldest.id);
        state.outcomesByReceiptID.erase(oldest.id);
        // This one number stands in for the erased ids. After forgetting epoch 3, an unknown
        // receipt of epoch 3 or lower is refused at registration; without it, a forgotten receipt
        // could register as new.
        state.highestForgottenEpoch = std::max(state.highestForgottenEpoch.value_or(0), oldest.focusEpoch);
    }
}

}  // namespace corvane
