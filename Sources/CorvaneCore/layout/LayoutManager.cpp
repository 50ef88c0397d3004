#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/focus/LayoutManagerFullScreenFocusReturn.hpp"
#include "CorvaneCore/layout/LayoutManagerAutomaticModel.hpp"
#include "CorvaneCore/layout/LayoutManagerState.hpp"

#include <charconv>

#include "CorvaneCore/autotile/AutomaticEnrollmentIntent.hpp"
#include "CorvaneCore/enrollment/AutomaticWindowOwnershipRecovery.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/WindowEnrollmentController.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/layout/WorkspaceLayoutController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

std::string layoutManagerNumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string appKitRectangleText(const Rect& rect) {
    return "{{" + layoutManagerNumberText(rect.minX()) + ", " + layoutManagerNumberText(rect.minY()) + "}, {" +
           layoutManagerNumberText(rect.width()) + ", " + layoutManagerNumberText(rect.height()) + "}}";
}

LayoutManager::State::State(Runtime& dispatch)
    : focusEffectTransactions(dispatch),
      layerHidingWriteQueue(dispatch.makeConcurrentQueue("corvane.layer-hiding", 16, QualityOfService::userInitiated)) {}

LayoutManager::LayoutManager(Collaborators collaborators)
    : collaborators_(std::move(collaborators)), state_(std::make_unique<State>(collaborators_.dispatch)) {
    layerActivationQueue_ = collaborators_.dispatch.makeSerialQueue("corvane.layer-activation", QualityOfService::userInitiated);
    installConstructionCallbacks();
    automaticModel_ = std::make_unique<LayoutManagerAutomaticModel>(*this);
    fullScreenFocusReturn_ = std::make_unique<LayoutManagerFullScreenFocusReturn>(*this);
    // Space changes: the visit queue, and the Space selected now as the one
    // the first handled change leaves.
    spaceVisitQueue_ = collaborators_.dispatch.makeSerialQueue("corvane.space-visit", QualityOfService::userInteractive);
    replaceLastObservedSpace(selectedSpace());
    facets_ = makeLayoutManagerFacets(*this);
}

LayoutManager::~LayoutManager() = default;

void LayoutManager::setEnrollmentServices(EnrollmentServices services) { enrollmentServices_ = std::move(services); }

void LayoutManager::setRestrictedCandidateServices(RestrictedCandidateServices services) {
    restrictedCandidateServices_.withLock([&](RestrictedCandidateServices& current) { current = std::move(services); });
}

bool LayoutManager::modelQueueIsCurrent() const { return collaborators_.runtime->queue()->isCurrent(); }

void LayoutManager::rememberUnownedAutomaticCandidates(const std::shared_ptr<ManagedWindow>& focusedWindow, const Windows& visibleWindows) {
    enrollment().rememberUnownedAutomaticCandidates(focusedWindow, visibleWindows);
}

void LayoutManager::clearUnownedAutomaticCandidate(const ManagedWindow& window) { enrollment().clearUnownedAutomaticCandidate(window); }

void LayoutManager::removeAutomaticPlacementRecords(const ManagedWindow& window, const std::optional<std::string>& desktopKey) {
    enrollment().removeAutomaticPlacementRecords(window, desktopKey);
}

void LayoutManager::recordInitializationRecoveryWindows(const DesktopProfile& profile, const NativeSpaceInfo& space, const Snapshots& snapshots,
                                                        const std::function<std::optional<std::set<std::uint64_t>>(std::int64_t windowID)>& membership) {
    enrollment().recordInitializationRecoveryWindows(profile, space, snapshots, membership);
}

std::vector<AutomaticWindowOwnershipRecovery> LayoutManager::automaticWindowOwnershipRecoveries(const DesktopProfile& profile,
                                                                                                 const Windows& trackedWindows,
                                                                                                 const Windows& visibleWindows,
                                                                                                 const Snapshots& snapshots,
                                                                                                 const AutomaticWorkspaceCapture& capture) const {
    return enrollment().automaticWindowOwnershipRecoveries(profile, trackedWindows, visibleWindows, snapshots, capture);
}

std::optional<AutomaticEnrollmentIntent> LayoutManager::retainedEnrollmentIntent(const AutomaticWindowKey& key, const ManagedWindow& window,
                                                                                 bool wasFocused, const std::optional<Uuid>& hintedIntentID) {
    return enrollment().retainedEnrollmentIntent(key, window, wasFocused, hintedIntentID);
}

std::optional<AutomaticEnrollmentIntent> LayoutManager::promoteEnrollmentIntent(const AutomaticWindowKey& key, const ManagedWindow& window,
                                                                                bool wasFocused, const std::optional<Uuid>& hintedIntentID,
                                                                                const std::optional<std::string>& profileID) {
    return enrollment().promoteEnrollmentIntent(key, window, wasFocused, hintedIntentID, profileID);
}

std::shared_ptr<WorkArea> LayoutManager::newWindowDestinationWorkArea(const std::optional<AutomaticEnrollmentIntent>& intent,
                                                                      const DesktopProfile& profile) const {
    return enrollment().newWindowDestinationWorkArea(intent, profile);
}

bool LayoutManager::restartRestoreDecides(const ManagedWindow& window) const { return enrollment().restartRestoreDecides(window); }

bool LayoutManager::enrollmentRoutesToBackLayer(const ManagedWindow& window, const DesktopProfile& profile) {
    return enrollment().enrollmentRoutesToBackLayer(window, profile);
}

bool LayoutManager::validVisibleSpaceTopology(const NativeSpaceSnapshot& topology) { return LayoutManagerEnrollment::validVisibleSpaceTopology(topology); }

const LayoutApplier& LayoutManager::layoutApplier() const {
    return collaborators_.runtime->components().workspaceLayoutController->applier();
}

MouseFocusIntentEvidenceStore& LayoutManager::mouseFocusIntentEvidence() { return state_->mouseFocusIntentEvidence; }

WorkspaceFocusEffectTransactionRegistry& LayoutManager::focusEffectTransactions() { return state_->focusEffectTransactions; }

const FrontWindowRestorer& LayoutManager::frontWindowRestorer() const { return state_->frontWindowRestorer; }

WindowEnrollmentController& LayoutManager::enrollmentController() const {
    return *collaborators_.runtime->components().windowEnrollmentController;
}

LayoutManager::Snapshots LayoutManager::currentSnapshots() const { return layoutApplier().snapshots(); }

}  // namespace corvane
