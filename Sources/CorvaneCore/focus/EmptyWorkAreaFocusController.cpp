#include "CorvaneCore/focus/EmptyWorkAreaFocusController.hpp"

#include <cmath>
#include <utility>

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

namespace {

// A panel needs a finite, non-empty frame to be placed at all.
bool emptyPanelFrameIsValid(const Rect& frame) {
    return std::isfinite(frame.minX()) && std::isfinite(frame.minY()) && std::isfinite(frame.width()) && std::isfinite(frame.height()) &&
           frame.width() > 0 && frame.height() > 0;
}

std::string emptyPanelTitle(int displayNumber) { return "WorkArea " + std::to_string(displayNumber) + " \u00B7 empty"; }

// The same WorkArea of the same Desktop, display and generations: a
// settled focus that adopts a provisional presentation.
bool emptyFocusStandsForSameWorkArea(const LogicalWorkAreaFocus& a, const LogicalWorkAreaFocus& b) {
    return a.nativeSpaceID == b.nativeSpaceID && a.displayIdentifier == b.displayIdentifier && a.workAreaID == b.workAreaID &&
           a.spaceGeneration == b.spaceGeneration && a.geometryGeneration == b.geometryGeneration;
}

// A target read again after one was rejected stands for the same focus at
// a newer revision: the revision had moved, nothing else.
bool emptyTargetMovedOn(const EmptyWorkAreaFocusTarget& target, const EmptyWorkAreaFocusTarget& rejected) {
    return target.focus == rejected.focus && target.profileRevision != rejected.profileRevision;
}

}  // namespace

void traceEmptyWorkAreaKeyReceived(const AppLog& log, double eventTimestamp) {
    log.trace("workspace.empty-focus.key-received", {}, {{"eventTimestamp", AppLog::shortestDecimalText(eventTimestamp)}}, log.desktop());
}

std::shared_ptr<EmptyWorkAreaFocusController> EmptyWorkAreaFocusController::make(Collaborators collaborators) {
    std::shared_ptr<EmptyWorkAreaFocusController> controller(new EmptyWorkAreaFocusController(std::move(collaborators)));
    std::weak_ptr<EmptyWorkAreaFocusController> weak = controller;
    auto mainQueue = controller->collaborators_.runtime.mainQueue();
    controller->collaborators_.model->setLogicalWorkAreaFocusChangeHandler([weak, mainQueue] {
        if (auto self = weak.lock()) self->noteLogicalFocusChanged();
        mainQueue->async([weak] {
            if (auto self = weak.lock()) self->refresh();
        });
    });
    std::weak_ptr<EmptyWorkAreaFocusModel> weakModel = controller->collaborators_.model;
    std::weak_ptr<DispatchQueue> targetQueue = controller->targetQueue_;
    controller->collaborators_.model->setEmptyFocusRequestHandler([weak, weakModel, targetQueue, mainQueue](const WindowClosureEmptyFocusLease& lease) {
        const auto queue = targetQueue.lock();
        if (!queue) return;
        queue->async([weak, weakModel, mainQueue, lease] {
            const auto model = weakModel.lock();
            if (!model) return;
            auto target = model->provisionalEmptyWorkAreaFocusTarget(lease);
            if (!target) return;
            mainQueue->async([weak, target = std::move(*target)] {
                if (auto self = weak.lock()) self->presentProvisional(target);
            });
        });
    });
    return controller;
}

EmptyWorkAreaFocusController::EmptyWorkAreaFocusController(Collaborators collaborators)
    : collaborators_(std::move(collaborators)),
      targetQueue_(collaborators_.runtime.makeConcurrentQueue(kTargetQueueLabel, 2, QualityOfService::userInitiated)) {}

void EmptyWorkAreaFocusController::refresh() {
    const std::uint64_t generation = ++requestGeneration_;
    const auto focus = collaborators_.model->logicalWorkAreaFocus();
    if (!focus) {
        dismissUnlessProvisionallyOwned();
        return;
    }
    comingFor_ = focus;
    computeTarget(generation, std::nullopt);
}

void EmptyWorkAreaFocusController::computeTarget(std::uint64_t generation, std::optional<EmptyWorkAreaFocusTarget> rejected) {
    std::weak_ptr<EmptyWorkAreaFocusController> weak = weak_from_this();
    std::weak_ptr<EmptyWorkAreaFocusModel> weakModel = collaborators_.model;
    auto mainQueue = collaborators_.runtime.mainQueue();
    targetQueue_->async([weak, weakModel, mainQueue, generation, rejected = std::move(rejected)] {
        auto model = weakModel.lock();
        if (!model) return;
        auto target = model->emptyWorkAreaFocusTarget();
        mainQueue->async([weak, generation, target = std::move(target), rejected] {
            if (auto self = weak.lock()) self->applyRefreshResult(generation, target, rejected);
        });
    });
}

void EmptyWorkAreaFocusController::applyRefreshResult(std::uint64_t generation, const std::optional<EmptyWorkAreaFocusTarget>& target,
                                                      const std::optional<EmptyWorkAreaFocusTarget>& rejected) {
    if (generation != requestGeneration_) return;
    if (target && (!rejected || emptyTargetMovedOn(*target, *rejected))) {
        if (collaborators_.model->emptyWorkAreaFocusTargetIsCurrent(*target)) {
            present(*target);
            return;
        }
        lookAgain(generation, *target);
        return;
    }
    // A window taken into the WorkArea while this refresh was on its way
    // leaves it without a target; the keyboard meant for the panel is then
    // that window's, as if the panel had been shown and the window taken in
    // behind it.
    const std::optional<LogicalWorkAreaFocus> meantFor = comingFor_ && isComingFor(*comingFor_) ? comingFor_ : std::nullopt;
    // Nor is a hold a Desktop visit took for that focus left standing for a
    // panel that will not come.
    if (collaborators_.keyboardHold && comingFor_ && !provisionalOwnershipIsCurrent()) collaborators_.keyboardHold->release(*comingFor_);
    dismissUnlessProvisionallyOwned();
    comingFor_ = meantFor;
}

// Another change of the Desktop's model (an enrollment elsewhere, a layout
// step, a Desktop visit's own follow-up) may have landed between the
// target's reading and its check: the WorkArea may well still be empty and
// the focus the same. The model is read again as it is now, while the
// refresh still stands for that focus: its keyboard hold stays, so the
// window manager's pick meanwhile is not taken for the user's choice. A
// newer refresh or a dismissal ends it; so does a reading that finds the
// WorkArea holding a window, another focus, or the very revision rejected.
void EmptyWorkAreaFocusController::lookAgain(std::uint64_t generation, const EmptyWorkAreaFocusTarget& rejected) {
    collaborators_.log.trace("workspace.empty-focus.refresh-retried", {},
                             {{"workAreaID", std::to_string(rejected.focus.workAreaID)}, {"profileRevision", rejected.profileRevision.diagnosticValue()}},
                             collaborators_.log.desktop());
    computeTarget(generation, rejected);
}

void EmptyWorkAreaFocusController::present(const EmptyWorkAreaFocusTarget& target) {
    // The model caught up with a closure's empty focus: the panel already
    // stands for that WorkArea.
    if (provisionalTarget_ && presentedFocus_ && emptyFocusStandsForSameWorkArea(*presentedFocus_, target.focus)) {
        provisionalTarget_.reset();
        presentedFocus_ = target.focus;
        return;
    }
    present(target.focus, target.frame, target.displayNumber, activationCheck(target));
}

bool EmptyWorkAreaFocusController::present(const LogicalWorkAreaFocus& focus, const Rect& frame, int displayNumber,
                                           const EmptyWorkAreaActivationIsCurrent& isCurrent) {
    if (standsFor(focus)) return false;
    if (!emptyPanelFrameIsValid(frame)) return false;
    // The settings window or the palette keeps the keyboard.
    if (collaborators_.host->hasKeyWindowOtherThan(panel_.get())) return false;
    dismiss();
    hiddenByChoiceAtGeneration_.reset();
    showPanel(frame);
    panel_->setTitle(emptyPanelTitle(displayNumber));
    presentedFocus_ = focus;
    foreignActivationsAtPresentation_ = activations_.withLock([](ActivationCount& count) {
        return std::exchange(count.foreignAtFocusChange, std::nullopt).value_or(count.foreign);
    });
    requestedActivationsAtPresentation_ = requestedActivations();
    presentedActivationCheck_ = isCurrent;
    if (collaborators_.keyboardHold) collaborators_.keyboardHold->take(focus);
    if (collaborators_.onKeyboardTaken) collaborators_.onKeyboardTaken();
    panel_->orderFrontAndMakeKey(isCurrent);
    if (!collaborators_.host->isFrontmostApplication()) requestOwnActivation(isCurrent);
    collaborators_.log.trace("workspace.empty-focus.presented", {},
                             {{"workAreaID", std::to_string(focus.workAreaID)},
                              {"display", focus.displayIdentifier},
                              {"keyWindow", panel_->isKeyWindow() ? "true" : "false"},
                              {"activationRequestAccepted", "true"}},
                             collaborators_.log.desktop());
    return true;
}

void EmptyWorkAreaFocusController::presentProvisional(const ProvisionalEmptyWorkAreaFocusTarget& target) {
    if (provisionalTarget_ || !emptyPanelFrameIsValid(target.frame) || !target.isCurrent || !target.isCurrent()) return;
    if (collaborators_.host->hasKeyWindowOtherThan(panel_.get())) return;
    const std::uint64_t generation = collaborators_.model->currentOperationGeneration();
    const Uuid reservationID = target.lease.reservation.id;
    std::weak_ptr<EmptyWorkAreaFocusController> weak = weak_from_this();
    // A late activation still stands only while this reservation's
    // presentation owns the panel.
    const EmptyWorkAreaActivationIsCurrent isCurrent = [weak, reservationID] {
        const auto self = weak.lock();
        return self && self->provisionalTarget_ && self->provisionalTarget_->lease.reservation.id == reservationID &&
               self->provisionalOwnershipIsCurrent() && !self->collaborators_.host->hasKeyWindowOtherThan(self->panel_.get());
    };
    // The coordinator runs this at most once per reservation, in its
    // explicit effect gate, while the reservation owns the empty focus.
    const bool accepted = collaborators_.model->performReservationEmptyFocusIfAuthorized(target.lease, generation, target.sourceEvidence, [&] {
        if (!target.isCurrent()) return false;
        if (!collaborators_.model->systemFocusIsAmong(target.lease.allowedCurrentFocus)) return false;
        present(target.focus, target.frame, target.displayNumber, isCurrent);
        provisionalTarget_ = target;
        return panel_ && panel_->isKeyWindow();
    });
    if (provisionalTarget_ && provisionalTarget_->lease.reservation.id == reservationID) checkProvisionalLifetime(reservationID);
    if (!accepted) return;
    const auto& closed = target.lease.baseline.focusedNativeIdentity;
    collaborators_.log.trace("workspace.empty-focus.provisional-presented", {},
                             {{"reservationID", reservationID.uuidString()}, {"windowID", closed ? std::to_string(closed->windowID) : ""}},
                             collaborators_.log.desktop());
}

void EmptyWorkAreaFocusController::checkProvisionalLifetime(const Uuid& reservationID) {
    std::weak_ptr<EmptyWorkAreaFocusController> weak = weak_from_this();
    collaborators_.runtime.mainQueue()->asyncAfter(kProvisionalLifetimeCheckInterval, [weak, reservationID] {
        const auto self = weak.lock();
        if (!self || !self->provisionalTarget_ || self->provisionalTarget_->lease.reservation.id != reservationID) return;
        const auto settled = self->collaborators_.model->logicalWorkAreaFocus();
        if (settled && self->presentedFocus_ && emptyFocusStandsForSameWorkArea(*settled, *self->presentedFocus_)) {
            self->provisionalTarget_.reset();
            self->presentedFocus_ = settled;
            return;
        }
        if (self->provisionalOwnershipIsCurrent()) {
            self->checkProvisionalLifetime(reservationID);
        } else {
            self->dismiss();
        }
    });
}

bool EmptyWorkAreaFocusController::provisionalOwnershipIsCurrent() const {
    return provisionalTarget_ && provisionalTarget_->isVisible && provisionalTarget_->isVisible() &&
           collaborators_.model->reservationEmptyFocusOwnershipIsCurrent(provisionalTarget_->lease);
}

void EmptyWorkAreaFocusController::dismissUnlessProvisionallyOwned() {
    if (!provisionalOwnershipIsCurrent()) dismiss();
}

void EmptyWorkAreaFocusController::showPanel(const Rect& frame) {
    if (!panel_) {
        std::weak_ptr<EmptyWorkAreaFocusController> weak = weak_from_this();
        panel_ = collaborators_.host->makePanel(frame, [weak] {
            if (auto self = weak.lock()) self->windowDidResignKey();
        });
        const std::optional<WindowNumber> number = panel_->windowNumber();
        panelWindowNumber_.withLock([number](std::optional<WindowNumber>& stored) { stored = number; });
    } else if (panel_->frame() != frame) {
        panel_->setFrame(frame);
    }
}

// Activation routing must know the activation that follows as our own.
void EmptyWorkAreaFocusController::requestOwnActivation(const EmptyWorkAreaActivationIsCurrent& isCurrent) {
    if (collaborators_.onApplicationActivationRequest) {
        collaborators_.onApplicationActivationRequest(ApplicationActivationRequestEvent::willRequest(
            collaborators_.activationRequestIDs->makeUuid(), collaborators_.host->processIdentifier()));
    }
    collaborators_.host->activateIgnoringOtherApplications(isCurrent);
}

EmptyWorkAreaActivationIsCurrent EmptyWorkAreaFocusController::activationCheck(const EmptyWorkAreaFocusTarget& target) {
    std::weak_ptr<EmptyWorkAreaFocusController> weak = weak_from_this();
    return [weak, target] {
        const auto self = weak.lock();
        return self && self->activationIsCurrent(target);
    };
}

// Asked when a late activation would take the keyboard. A dismissal or the
// presentation of another focus since then replaced it; a window launched
// into the WorkArea, a move to another WorkArea or a focus change that ended
// the logical focus leaves the model without this target, even while the
// refresh that would dismiss the panel is still on its way. The palette,
// Find Window or Settings opened since has the keyboard the user asked
// for, though the window manager may not have made it active yet.
bool EmptyWorkAreaFocusController::activationIsCurrent(const EmptyWorkAreaFocusTarget& target) {
    const char* dropped = nullptr;
    if (presentedFocus_ != target.focus) {
        dropped = "superseded";
    } else if (collaborators_.host->hasKeyWindowOtherThan(panel_.get())) {
        dropped = "own-window";
    } else if (activations_.snapshot().foreign != foreignActivationsAtPresentation_ ||
               requestedActivations() != requestedActivationsAtPresentation_) {
        // A window another program mapped since has the keyboard even while
        // its activation is still to be told.
        dropped = "another-application";
    } else {
        const auto settled = collaborators_.model->emptyWorkAreaFocusTarget();
        if (!settled || settled->focus != target.focus) dropped = "target-gone";
    }
    if (!dropped) return true;
    collaborators_.log.trace("workspace.empty-focus.activation-dropped", {},
                             {{"workAreaID", std::to_string(target.focus.workAreaID)}, {"reason", dropped}}, collaborators_.log.desktop());
    return false;
}

std::uint64_t EmptyWorkAreaFocusController::requestedActivations() const {
    return collaborators_.requestedActivationRevision ? collaborators_.requestedActivationRevision() : 0;
}

void EmptyWorkAreaFocusController::noteApplicationActivated(std::int32_t pid) {
    const bool isOwn = pid == collaborators_.host->processIdentifier();
    const auto& requestedRevision = collaborators_.requestedActivationRevision;
    const std::optional<std::uint64_t> requested = requestedRevision ? std::optional(requestedRevision()) : std::nullopt;
    activations_.withLock([&](ActivationCount& count) {
        // The window manager's own pick, as it falls back while the windows
        // of a layer or a Desktop left behind are hidden, is no program
        // taking the keyboard: only an activation some client asked for, or
        // a new window's, is.
        const bool asked = !requested || *requested != count.requestedAtLastActivation;
        if (!isOwn && pid != count.activeAtFocusChange && asked) ++count.foreign;
        count.lastActivated = pid;
        if (requested) count.requestedAtLastActivation = *requested;
    });
}

// On the model's queue, as the focus changes: an activation the main thread
// hears only after this came after the focus.
void EmptyWorkAreaFocusController::noteLogicalFocusChanged() {
    activations_.withLock([](ActivationCount& count) {
        count.foreignAtFocusChange = count.foreign;
        count.activeAtFocusChange = count.lastActivated;
    });
}

void EmptyWorkAreaFocusController::dismiss() {
    ++requestGeneration_;
    if (collaborators_.keyboardHold && presentedFocus_) collaborators_.keyboardHold->release(*presentedFocus_);
    presentedFocus_.reset();
    provisionalTarget_.reset();
    presentedActivationCheck_ = {};
    tookKeyboardBack_ = false;
    hiddenByChoiceAtGeneration_.reset();
    comingFor_.reset();
    if (!panel_ || !panel_->isVisible()) return;
    if (panel_->isKeyWindow() && collaborators_.host->isActive()) {
        // Hiding the key panel at once would hand the keyboard to whatever
        // is behind it before the next focus is placed.
        std::weak_ptr<EmptyWorkAreaFocusController> weak = weak_from_this();
        collaborators_.runtime.mainQueue()->asyncAfter(kKeyDismissalDelay, [weak] {
            auto self = weak.lock();
            if (self && !self->presentedFocus_ && !self->provisionalTarget_) self->panel_->orderOut();
        });
        return;
    }
    panel_->orderOut();
}

void EmptyWorkAreaFocusController::windowDidResignKey() {
    if (!panel_) return;
    if (!keyboardLeftWithoutUserChoice()) {
        hideByUsersChoice();
        // The user's choice may be the very window the panel took the
        // keyboard back from: its program is already the active one, so no
        // new change tells of it.
        if (std::exchange(tookKeyboardBack_, false) && collaborators_.followFocusedWindow) collaborators_.followFocusedWindow();
        return;
    }
    // The press that moved the keyboard may reach the input taps only after
    // the loss: it is looked for before the panel takes the keyboard back.
    std::weak_ptr<EmptyWorkAreaFocusController> weak = weak_from_this();
    auto mainQueue = collaborators_.runtime.mainQueue();
    const auto decide = [weak, mainQueue] {
        mainQueue->async([weak] {
            if (auto self = weak.lock()) self->takeKeyboardBackOrLetGo();
        });
    };
    if (collaborators_.afterInputSeen) {
        collaborators_.afterInputSeen(decide);
    } else {
        decide();
    }
}

// The palette, Find Window or Settings taking the keyboard from the panel
// is the user's doing, however it reached them: the panel never takes it back.
bool EmptyWorkAreaFocusController::keyboardLeftWithoutUserChoice() const {
    return presentedFocus_ && presentedActivationCheck_ && collaborators_.keyboardHold && collaborators_.keyboardHold->keyboardLeftWithoutUserChoice() &&
           !collaborators_.host->hasKeyWindowOtherThan(panel_.get());
}

void EmptyWorkAreaFocusController::takeKeyboardBackOrLetGo() {
    if (!panel_ || panel_->isKeyWindow()) return;
    if (!keyboardLeftWithoutUserChoice()) {
        // The user did choose: the change the program held back is followed now.
        hideByUsersChoice();
        if (collaborators_.followFocusedWindow) collaborators_.followFocusedWindow();
        return;
    }
    collaborators_.log.trace("workspace.empty-focus.keyboard-taken-back", {}, {{"workAreaID", std::to_string(presentedFocus_->workAreaID)}},
                             collaborators_.log.desktop());
    // The fallback's activation of another program is no launch the panel yields to.
    foreignActivationsAtPresentation_ = activations_.snapshot().foreign;
    requestedActivationsAtPresentation_ = requestedActivations();
    tookKeyboardBack_ = true;
    panel_->orderFrontAndMakeKey(presentedActivationCheck_);
    requestOwnActivation(presentedActivationCheck_);
}

void EmptyWorkAreaFocusController::hideByUsersChoice() {
    if (collaborators_.keyboardHold && presentedFocus_) collaborators_.keyboardHold->release(*presentedFocus_);
    panel_->orderOut();
    if (presentedFocus_) hiddenByChoiceAtGeneration_ = collaborators_.model->logicalWorkAreaFocusGeneration();
}

// The panel stands for the focus while it is presented for it, unless the
// user's choice hid it and the focus has been chosen again since.
bool EmptyWorkAreaFocusController::standsFor(const LogicalWorkAreaFocus& focus) const {
    if (presentedFocus_ != focus) return false;
    return !hiddenByChoiceAtGeneration_ || *hiddenByChoiceAtGeneration_ == collaborators_.model->logicalWorkAreaFocusGeneration();
}

// A window enrolled while the panel's activation is still on its way, or
// before the panel was shown at all, would otherwise find the panel without
// the keyboard, and the panel, never shown or hidden once the WorkArea holds
// the window, would leave the keyboard with nobody.
bool EmptyWorkAreaFocusController::holdsKeyboardFor(const LogicalWorkAreaFocus& focus) const {
    const bool shownFor = panel_ && panel_->isVisible() && standsFor(focus);
    if (!shownFor && !isComingFor(focus)) return false;
    return (shownFor && panel_->isKeyWindow()) || !collaborators_.host->hasKeyWindowOtherThan(panel_.get());
}

// A refresh set out to show the panel for that focus, and the user's
// choice has not hidden the panel for it since.
bool EmptyWorkAreaFocusController::isComingFor(const LogicalWorkAreaFocus& focus) const {
    if (comingFor_ != focus) return false;
    const bool hiddenByChoice = presentedFocus_ == focus && hiddenByChoiceAtGeneration_ &&
                                *hiddenByChoiceAtGeneration_ == collaborators_.model->logicalWorkAreaFocusGeneration();
    return !hiddenByChoice;
}

std::set<WindowNumber> EmptyWorkAreaFocusController::panelWindowNumbers() const {
    const auto number = panelWindowNumber_.snapshot();
    return number ? std::set<WindowNumber>{*number} : std::set<WindowNumber>{};
}

}  // namespace corvane
