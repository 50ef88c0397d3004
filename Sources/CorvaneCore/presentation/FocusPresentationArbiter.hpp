#pragma once

// Decides, for every focus presentation receipt, whether the overlay may
// still act on it, and remembers which receipt owns the focus highlight
// now. Each receipt is registered once and applied at most once; it loses
// to any receipt of a higher epoch registered before it is applied; a clear
// removes only the highlight it names; after shutdown nothing applies. Every
// decision records one outcome per receipt, which later questions return.
//
// Its lock is taken last (inside the presentation application gate and the
// locks the currency checks read) and released before the overlay's
// operation runs.
//
// Memory stays bounded: beyond a fixed number of consumed receipts, the
// oldest consumed ones of an epoch below the highest registered one are
// forgotten. Such a receipt could only lose anyway, and it still does: an
// unknown receipt of an epoch at or below the highest forgotten one is
// refused at registration.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "CorvaneCore/presentation/FocusPresentationReceipt.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/layout/FocusPresentationShutdown.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class FocusPresentationArbiter : public FocusPresentationShutdown {
public:
    // Consumed receipts kept before the oldest superseded ones are dropped.
    static constexpr std::size_t kRetainedConsumedReceipts = 1024;

    FocusPresentationArbiter() = default;
    ~FocusPresentationArbiter() override = default;
    FocusPresentationArbiter(const FocusPresentationArbiter&) = delete;
    FocusPresentationArbiter& operator=(const FocusPresentationArbiter&) = delete;

    // Admits a receipt before it is handed to the overlay; false after
    // shutdown and for a receipt seen before.
    bool registerReceipt(const FocusPresentationReceipt& receipt);
    // Decides under the lock and, when allowed, runs the operation after
    // releasing it.
    FocusPresentationOutcome apply(const FocusPresentationReceipt& receipt, const std::function<void()>& operation);
    // The decision of `apply` alone: the outcome, and whether the overlay's
    // operation may run. The caller runs it after this returns.
    std::pair<FocusPresentationOutcome, bool> decideApplication(const FocusPresentationReceipt& receipt);
    // A delivery that ended without reaching `apply`.
    void resolveWithoutApplication(const FocusPresentationReceipt& receipt, FocusPresentationOutcome outcome);
    // Withdraws the highlight when exactly this receipt (id and epoch)
    // established it.
    bool revokePresentedOwner(const FocusPresentationReceipt& establishedBy);
    std::optional<FocusPresentationOutcome> confirmedOutcome(const FocusPresentationReceipt& receipt) const;
    // From now on nothing registers or applies.
    void abandonDuringShutdown() override;

    // Receipts the arbiter still remembers, registered or consumed.
    std::size_t retainedReceiptCount() const;

private:
    struct PresentedOwner {
        Uuid receiptID{};
        std::uint64_t focusEpoch = 0;
        std::string profileID;
        NativeWindowIdentity identity{};
        friend bool operator==(const PresentedOwner&, const PresentedOwner&) = default;
    };
    struct ConsumedReceipt {
        Uuid id{};
        std::uint64_t focusEpoch = 0;
    };
    struct State {
        std::uint64_t highestRegisteredEpoch = 0;
        std::unordered_set<Uuid> registeredReceiptIDs;
        std::unordered_set<Uuid> consumedReceiptIDs;
        std::unordered_map<Uuid, FocusPresentationOutcome> outcomesByReceiptID;
        std::optional<PresentedOwner> presentedOwner;
        bool isShuttingDown = false;
        // Consumption order, for forgetting the oldest.
        std::deque<ConsumedReceipt> consumptionOrder;
        // The highest epoch of a receipt forgotten so far.
        std::optional<std::uint64_t> highestForgottenEpoch;
    };

    static void markConsumed(State& state, const FocusPresentationReceipt& receipt, FocusPresentationOutcome outcome);
    static void forgetOldestConsumed(State& state);
    static std::pair<FocusPresentationOutcome, bool> decideAction(State& state, const FocusPresentationReceipt& receipt);

    StateLocked<State> state_{State{}, "focus-presentation-arbiter"};
};

}  // namespace corvane
