#pragma once

// What the empty-WorkArea focus asks the closure focus arbiter about the
// empty focus a destroyed window's reservation allows: who takes its
// leases, running that one empty focus under its lease, and whether the
// empty focus it gave is still owned. The closure focus arbiter implements
// it.

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

struct WindowClosureEmptyFocusLease;
struct WorkAreaLaunchSourceEvidence;

class ReservationEmptyFocusAuthority {
public:
    virtual ~ReservationEmptyFocusAuthority() = default;

    // Replaces the handler that takes empty-focus leases.
    virtual void setEmptyFocusRequestHandler(std::function<void(const WindowClosureEmptyFocusLease&)> handler) = 0;
    // In the explicit effect gate: takes the reservation's one empty focus
    // and runs the operation; true when it ran and returned true.
    virtual bool performReservationEmptyFocusIfAuthorized(const WindowClosureEmptyFocusLease& lease, std::uint64_t operationGeneration,
                                                          const std::optional<WorkAreaLaunchSourceEvidence>& sourceEvidence,
                                                          const std::function<bool()>& operation) = 0;
    // The empty focus the lease gave is still owned: by its reservation, or
    // by the closure transaction that took it over keeping the empty focus.
    virtual bool reservationEmptyFocusOwnershipIsCurrent(const WindowClosureEmptyFocusLease& lease) const = 0;
};

}  // namespace corvane
