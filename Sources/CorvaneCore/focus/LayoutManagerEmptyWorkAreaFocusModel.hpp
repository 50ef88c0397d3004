/*
 * Implements the panel's model interface over three collaborators, with no state of its own beyond
 * the pointers to them. Reads of the logical focus go to the store, targets and system focus go
 * through the manager, and requests from a window's closure go to the authority. Each answer
 * therefore reflects its source at the time of the call.
 */
#pragma once

// The empty-WorkArea panel's view of the model: the layout manager's target
// computations, each entered through its timed model-queue call, and the
// logical focus's store. Holds the manager weakly: once it is gone there is
// no target.

#include <memory>

#include "CorvaneCore/focus/EmptyWorkAreaFocusModel.hpp"

namespace corvane {

// Incomplete types are enough here, as the members hold them only through weak and shared
// pointers.
class LayoutModelAccess;
class LogicalWorkAreaFocusStore;
class ReservationEmptyFocusAuthority;

class LayoutManagerEmptyWorkAreaFocusModel final : public EmptyWorkAreaFocusModel {
public:
    LayoutManagerEmptyWorkAreaFocusModel(std::weak_ptr<LayoutModelAccess> layoutManager, std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus,
                                         std::shared_ptr<ReservationEmptyFocusAuthority> closureFocus);

    bool hasLogicalWorkAreaFocus() const override;
    std::optional<LogicalWorkAreaFocus> logicalWorkAreaFocus() const override;
    std::uint64_t logicalWorkAreaFocusGeneration() const override;
    std::optional<EmptyWorkAreaFocusTarget> emptyWorkAreaFocusTarget() override;
    // Enters the model queue itself, whereas the manager's method of the same name must be called
    // on it.
    bool emptyWorkAreaFocusTargetIsCurrent(const EmptyWorkAreaFocusTarget& target) override;
    void setLogicalWorkAreaFocusChangeHandler(std::function<void()> handler) override;
    std::optional<ProvisionalEmptyWorkAreaFocusTarget> provisionalEmptyWorkAreaFocusTarget(const WindowClosureEmptyFocusLease& lease) override;
    std::uint64_t currentOperationGeneration() const override;
    bool systemFocusIsAmong(const std::unordered_set<NativeWindowIdentity>& allowed) const override;
    void setEmptyFocusRequestHandler(std::function<void(const WindowClosureEmptyFocusLease&)> handler) override;
    bool performReservationEmptyFocusIfAuthorized(const WindowClosureEmptyFocusLease& lease, std::uint64_t operationGeneration,
                                                  const std::optional<WorkAreaLaunchSourceEvidence>& sourceEvidence,
                                                  const std::function<bool()>& operation) override;
    bool reservationEmptyFocusOwnershipIsCurrent(const WindowClosureEmptyFocusLease& lease) const override;

private:
    // Locked afresh in each call that needs it; the strong pointer is not kept between calls.
    std::weak_ptr<LayoutModelAccess> layoutManager_;
    // Must not be null.
    std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus_;
    // May be null: handlers are then dropped and authorizations refused.
    std::shared_ptr<ReservationEmptyFocusAuthority> closureFocus_;
};

}  // namespace corvane
