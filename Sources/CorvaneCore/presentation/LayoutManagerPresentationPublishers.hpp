#pragma once

// The presentation side as the layout manager's focus paths reach it: the
// proof that a Desktop is visible, the observed-focus highlight, with or
// without confirming it first, the highlight of an automatically accepted
// focus and its removal once accepted focus is cleared, the focus-visual
// intent, and the redraws of a Desktop's structure and of the logical
// WorkArea.

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/focus/FocusPresentationPublisher.hpp"
#include "CorvaneCore/focus/ObservedFocusPresentationPublishing.hpp"
#include "CorvaneCore/presentation/AcceptedFocusPresentationPublisher.hpp"
#include "CorvaneCore/presentation/FocusVisualIntentPublisher.hpp"
#include "CorvaneCore/presentation/LogicalWorkAreaOverlayPresentations.hpp"
#include "CorvaneCore/presentation/ObservedFocusPresentationPublisher.hpp"
#include "CorvaneCore/presentation/VisibleDesktopTargetCurrency.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class ParkedFrontRestorationScheduling;

class LayoutManagerPresentationPublishers final : public FocusPresentationPublisher,
                                                  public ObservedFocusPresentationPublishing,
                                                  public std::enable_shared_from_this<LayoutManagerPresentationPublishers> {
public:
    struct Parts {
        // "corvane.layout", where every publisher runs.
        std::shared_ptr<DispatchQueue> modelQueue;
        std::shared_ptr<const VisibleDesktopTargetCurrency> targets;
        // Kept here: the publishers read the snapshots builder by reference.
        std::shared_ptr<ParkedFrontRestorationScheduling> parkedFrontRestoration;
        std::shared_ptr<const WorkspacePresentationSnapshots> snapshots;
        std::shared_ptr<const ObservedFocusPresentationPublisher> observedFocus;
        std::shared_ptr<const FocusVisualIntentPublisher> focusVisualIntents;
        std::shared_ptr<const StructuralPresentationPublisher> structure;
        std::shared_ptr<const LogicalWorkAreaOverlayPresentations> logicalWorkAreaOverlays;
        // Accepted automatic focus and focus clears.
        std::shared_ptr<const AcceptedFocusPresentationPublisher> acceptedFocus;
    };

    explicit LayoutManagerPresentationPublishers(Parts parts) : parts_(std::move(parts)) {}

    std::optional<VisibleDesktopTargetEvidence> visibleDesktopTargetEvidence(const DesktopProfile& profile,
                                                                             const std::optional<NativeSpaceSnapshot>& topology,
                                                                             const std::optional<NativeSpaceInfo>& expectedSpace) override {
        return parts_.targets->capture(profile, {.topology = topology, .expectedSpace = expectedSpace});
    }
    bool publishObservedFocusPresentation(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                          const std::optional<Snapshots>& snapshots, const DesktopProfile& profile, FocusTransitionID transactionID,
                                          FocusPresentationKind kind, Completion onCompletion) override {
        return parts_.observedFocus->publishObservedFocusPresentation(window, location, snapshots, profile, transactionID, kind, std::move(onCompletion));
    }
    // The highlight of a closure's verified successor, owned by that
    // closure: its acknowledgement lets the closure drain.
    bool publishClosureOwnedFocusPresentation(const std::shared_ptr<ManagedWindow>& window, const FocusedWindowLocation& location,
                                              const std::optional<Snapshots>& snapshots, const DesktopProfile& profile, FocusTransitionID transactionID,
                                              FocusPresentationKind kind, const VisibleTargetPresentationOwner& closureLifecycleOwner) {
        return parts_.observedFocus->publishObservedFocusPresentation(window, location, snapshots, profile, transactionID, kind, nullptr,
                                                                      closureLifecycleOwner);
    }
    bool publishObservedFocusPresentationIfConfirmed(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                     FocusTransitionID transactionID, FocusPresentationKind kind) override {
        return parts_.observedFocus->publishObservedFocusPresentationIfConfirmed(window, profile, transactionID, kind);
    }
    bool publishAcceptedAutomaticFocusPresentation(const Uuid& trackingID, const NativeWindowIdentity& nativeIdentity, std::int64_t workAreaID,
                                                   const Snapshots& snapshots, const DesktopProfile& profile, std::uint64_t transactionID,
                                                   std::uint64_t operationGeneration, const std::string& cause) override {
        return parts_.acceptedFocus->publishAcceptedAutomaticFocusPresentation(trackingID, nativeIdentity, workAreaID, snapshots, profile, transactionID,
                                                                               operationGeneration, cause);
    }
    // The focus model's clears belong to the active Desktop: no other
    // visible target, no callbacks.
    void publishAcceptedFocusClearPresentation(const DesktopProfile& profile, std::uint64_t operationGeneration) override {
        parts_.acceptedFocus->publishAcceptedFocusClearPresentation(profile, operationGeneration, {}, nullptr, nullptr);
    }
    // A clear on a visible Desktop for closure work, with its callbacks.
    bool publishAcceptedFocusClearPresentation(const DesktopProfile& profile, std::uint64_t operationGeneration, const AcceptedFocusClearTarget& target,
                                               std::function<void()> onAcknowledged, AcceptedFocusPresentationPublisher::Completion onCompletion) const {
        return parts_.acceptedFocus->publishAcceptedFocusClearPresentation(profile, operationGeneration, target, std::move(onAcknowledged),
                                                                          std::move(onCompletion));
    }
    bool publishFocusVisualIntent(const FocusVisualIntentTarget& target, const DesktopProfile& profile, FocusTransitionID transactionID) override {
        return parts_.focusVisualIntents->publishFocusVisualIntent(target, profile, transactionID);
    }

    // On the model queue: a Desktop's structure after it changed, and the
    // overlay of the WorkArea that holds the logical focus.
    void publishStructuralPresentation(const DesktopProfile& profile, const Snapshots& snapshots, FocusTransitionID transactionID) const {
        parts_.structure->publishStructuralPresentation(profile, snapshots, transactionID);
    }
    void publishLogicalWorkAreaStructuralPresentation(FocusTransitionID transactionID) const {
        parts_.logicalWorkAreaOverlays->publishLogicalWorkAreaStructuralPresentation(transactionID);
    }
    // From any thread: the same, later, on the model queue; nothing once
    // the publishers are gone.
    void requestLogicalWorkAreaStructuralPresentation(FocusTransitionID transactionID) {
        parts_.modelQueue->async([weak = weak_from_this(), transactionID] {
            if (const auto publishers = weak.lock()) publishers->publishLogicalWorkAreaStructuralPresentation(transactionID);
        });
    }
    // Off the model queue: the token of what the selected Desktop's
    // empty-WorkArea placeholders would show, read on the model queue.
    std::optional<std::string> refreshActivePlaceholderVisibilityToken() const {
        return parts_.modelQueue->syncResult([&] { return parts_.structure->activePlaceholderVisibilityToken(); });
    }
    // On the model queue: what the layout overlay shows, the logical
    // WorkArea's overlay first, else the active Desktop's.
    std::optional<AuthorizedWorkspaceOverlayPresentation> logicalWorkAreaOverlayPresentation() const {
        return parts_.logicalWorkAreaOverlays->logicalWorkAreaOverlayPresentation();
    }
    std::optional<AuthorizedWorkspaceOverlayPresentation> activeAuthorizedWorkspaceOverlayPresentation() const {
        return parts_.structure->activeAuthorizedWorkspaceOverlayPresentation();
    }

    // The command palette: what its capture reads of a Desktop's presentation.
    std::shared_ptr<const WorkspacePresentationSnapshots> presentationSnapshots() const { return parts_.snapshots; }

private:
    Parts parts_;
};

}  // namespace corvane
