/*
 * Answers the panel by forwarding each call to the logical focus store, the layout manager or the
 * closure-focus authority. The store is reached directly, so its answers do not depend on the
 * manager. Calls to the manager first turn the weak pointer into a strong one, which keeps the
 * manager alive until the call returns; if it is gone they give none, false or zero. The authority
 * may be null, and calls meant for it then do nothing or answer false.
 */
#include "CorvaneCore/focus/LayoutManagerEmptyWorkAreaFocusModel.hpp"

#include <unordered_set>
#include <utility>

#include "CorvaneCore/focus/LayoutManagerEmptyWorkAreaFocus.hpp"
#include "CorvaneCore/focus/ReservationEmptyFocusAuthority.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"

namespace corvane {

// The store must not be null, since it is used without a test; the manager may expire and the
// authority may be null.
LayoutManagerEmptyWorkAreaFocusModel::LayoutManagerEmptyWorkAreaFocusModel(std::weak_ptr<LayoutModelAccess> layoutManager,
                                                                           std::shared_ptr<LogicalWorkAreaFocusStore> logicalFocus,
                                                                           std::shared_ptr<ReservationEmptyFocusAuthority> closureFocus)
    : layoutManager_(std::move(layoutManager)), logicalFocus_(std::move(logicalFocus)), closureFocus_(std::move(closureFocus)) {}

bool LayoutManagerEmptyWorkAreaFocusModel::hasLogicalWorkAreaFocus() const { return logicalFocus_->focus().has_value(); }

std::optional<LogicalWorkAreaFocus> LayoutManagerEmptyWorkAreaFocusModel::logicalWorkAreaFocus() const { return logicalFocus_->focus(); }

// A separate read from logicalWorkAreaFocus(): nothing here ties the two results to the same
// moment.
std::uint64_t LayoutManagerEmptyWorkAreaFocusModel::logicalWorkAreaFocusGeneration() const { return logicalFocus_->generation().value(); }

std::optional<EmptyWorkAreaFocusTarget> LayoutManagerEmptyWorkAreaFocusModel::emptyWorkAreaFocusTarget() {
    auto manager = layoutManager_.lock();
    return manager ? manager->emptyWorkAreaFocus().emptyWorkAreaFocusTarget() : std::nullopt;
}

bool LayoutManagerEmptyWorkAreaFocusModel::emptyWorkAreaFocusTargetIsCurrent(const EmptyWorkAreaFocusTarget& target) {
    auto manager = layoutManager_.lock();
    if (!manager) return false;
    // The manager's test expects to be on the model queue already, unlike the two target
    // computations, which enter it themselves, so the queue call is made here. The lambda borrows
    // its captures by reference, which works because the call hands back the test's result before
    // they go out of scope.
    return manager->timedModelSyncResult("emptyWorkAreaFocusTargetIsCurrent",
                                         [&] { return manager->emptyWorkAreaFocus().emptyWorkAreaFocusTargetIsCurrent(target); });
}

void LayoutManagerEmptyWorkAreaFocusModel::setLogicalWorkAreaFocusChangeHandler(std::function<void()> handler) {
    // Registered on the store, so it can be set whether or not the manager still exists.
    logicalFocus_->changeHandler().set(std::move(handler));
}

std::optional<ProvisionalEmptyWorkAreaFocusTarget> LayoutManagerEmptyWorkAreaFocusModel::provisionalEmptyWorkAreaFocusTarget(
    const WindowClosureEmptyFocusLease& lease) {
    auto manager = layoutManager_.lock();
    return manager ? manager->emptyWorkAreaFocus().provisionalEmptyWorkAreaFocusTarget(lease) : std::nullopt;
}

std::uint64_t LayoutManagerEmptyWorkAreaFocusModel::currentOperationGeneration() const {
    auto manager = layoutManager_.lock();
    // Zero also stands for a manager that is gone, so the value alone does not show that a
    // generation was read.
    return manager ? manager->emptyWorkAreaFocus().currentOperationGeneration() : 0;
}

bool LayoutManagerEmptyWorkAreaFocusModel::systemFocusIsAmong(const std::unordered_set<NativeWindowIdentity>& allowed) const {
    auto manager = layoutManager_.lock();
    // A manager that is gone counts as the focus being elsewhere.
    return manager && manager->emptyWorkAreaFocus().systemFocusIsAmong(allowed);
}

void LayoutManagerEmptyWorkAreaFocusModel::setEmptyFocusRequestHandler(std::function<void(const WindowClosureEmptyFocusLease&)> handler) {
    // Without an authority the handler is discarded on return and is never called.
    if (closureFocus_) closureFocus_->setEmptyFocusRequestHandler(std::move(handler));
}

bool LayoutManagerEmptyWorkAreaFocusModel::performReservationEmptyFocusIfAuthorized(const WindowClosureEmptyFocusLease& lease,
                                                                                   std::uint64_t operationGeneration,
                                                                                   const std::optional<WorkAreaLaunchSourceEvidence>& sourceEvidence,
                                                                                   const std::function<bool()>& operation) {
    // Without an authority the operation does not run, and the caller sees the same false as for a
    // refusal.
    return closureFocus_ && closureFocus_->performReservationEmptyFocusIfAuthorized(lease, operationGeneration, sourceEvidence, operation);
}

bool LayoutManagerEmptyWorkAreaFocusModel::reservationEmptyFocusOwnershipIsCurrent(const WindowClosureEmptyFocusLease& lease) const {
    return closureFocus_ && closureFocus_->reservationEmptyFocusOwnershipIsCurrent(lease);
}

}  // namespace corvane
