#pragma once

// What the empty-WorkArea panel reads of the workspace model, and of the
// closure coordinator's side: where its leases go, the one empty focus of a
// reservation, and whether the reservation (or the closure that took it
// over) still owns it. The production one is
// `LayoutManagerEmptyWorkAreaFocusModel`.

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>

#include "CorvaneCore/focus/EmptyWorkAreaFocusTarget.hpp"
#include "CorvaneCore/focus/ProvisionalEmptyWorkAreaFocusTarget.hpp"
#include "CorvaneCore/focus/ReservationEmptyFocusAuthority.hpp"

namespace corvane {

class EmptyWorkAreaFocusModel : public ReservationEmptyFocusAuthority {
public:
    virtual ~EmptyWorkAreaFocusModel() = default;

    // Whether a logical WorkArea focus exists; any thread.
    virtual bool hasLogicalWorkAreaFocus() const = 0;
    // The logical WorkArea focus; any thread.
    virtual std::optional<LogicalWorkAreaFocus> logicalWorkAreaFocus() const = 0;
    // The settled target, or none; enters the model queue (never call it
    // from there).
    virtual std::optional<EmptyWorkAreaFocusTarget> emptyWorkAreaFocusTarget() = 0;
    // Whether a target computed earlier still holds; enters the model queue.
    virtual bool emptyWorkAreaFocusTargetIsCurrent(const EmptyWorkAreaFocusTarget& target) = 0;
    // Advances whenever the logical focus is set or cleared, even to the
    // same value (a new selection), but not when only a window it may
    // point at went; any thread. Zero where nothing counts.
    virtual std::uint64_t logicalWorkAreaFocusGeneration() const { return 0; }
    // Called, on any thread, after every change of the logical focus.
    virtual void setLogicalWorkAreaFocusChangeHandler(std::function<void()> handler) = 0;

    // A closure's empty focus, before the model retired the closed window.
    //
    // The target a lease names now, or none; enters the model queue.
    virtual std::optional<ProvisionalEmptyWorkAreaFocusTarget> provisionalEmptyWorkAreaFocusTarget(const WindowClosureEmptyFocusLease& lease) = 0;
    virtual std::uint64_t currentOperationGeneration() const = 0;
    // The system's focused window is one of those, of the frontmost
    // application.
    virtual bool systemFocusIsAmong(const std::unordered_set<NativeWindowIdentity>& allowed) const = 0;
};

}  // namespace corvane
