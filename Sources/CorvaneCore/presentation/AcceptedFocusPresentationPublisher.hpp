#pragma once

// Presents focus the model accepted without a focus transition of its own:
// the highlight of the window that automatic work (an enrollment, the end of
// a window closure) made the focused window of its WorkArea, and the removal
// of the highlight once a Desktop's accepted focus was cleared. Each takes a
// receipt from the closure coordinator, picks the Desktop authorization it
// may be drawn under, consumes the receipt and hands it to the presentation
// controller; the outcome comes back through the same completion as an
// observed focus's. Every refusal withdraws the receipt it took and answers
// false. Runs on the model queue; the callbacks on whatever thread finishes
// the delivery.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationOwner.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/presentation/FocusPresentationReceipt.hpp"
#include "CorvaneCore/presentation/ObservedFocusPresentationPublisher.hpp"
#include "CorvaneCore/presentation/VisibleAcceptedFocusAuthorizations.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class ClosureFocusPresentationAuthority;
class DesktopProfile;
class WorkspacePresentationController;

// The visible Desktop a clear belongs to, when it is not the active one:
// used only when all three are given.
struct AcceptedFocusClearTarget {
    std::optional<VisibleDesktopTargetEvidence> visibleTarget;
    std::optional<VisibleTargetPresentationOwner> owner;
    std::optional<std::int64_t> workAreaID;
};

class AcceptedFocusPresentationPublisher {
public:
    using Snapshots = ObservedFocusPresentationPublisher::Snapshots;
    // The outcome, and whether the coordinator acknowledged it.
    using Completion = ObservedFocusPresentationPublisher::Completion;

    struct Collaborators {
        std::shared_ptr<ClosureFocusPresentationAuthority> closureFocus;
        std::shared_ptr<WorkspacePresentationController> controller;
        std::shared_ptr<const VisibleAcceptedFocusAuthorizations> acceptedFocus;
        // The road every focus delivery shares: its content, consumption,
        // hand-off and completion.
        std::shared_ptr<const ObservedFocusPresentationPublisher> deliveries;
        std::function<std::optional<DesktopPresentationAuthorization>()> activeDesktopPresentationAuthorization;
        // The layout manager's test, holding it weakly: false once it is gone.
        DesktopPresentationAuthorization::Validation isCurrent;
    };

    static constexpr const char* kAcceptedFocusClearCause = "accepted-focus-clear";

    explicit AcceptedFocusPresentationPublisher(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    // True when the highlight is pending in the overlay, or ended at once
    // with an acknowledged, settled outcome; the cause names the automatic
    // work in the acknowledgement trace. Only while the window is the
    // Desktop's focused window, focused and held in that WorkArea of the
    // active layer.
    bool publishAcceptedAutomaticFocusPresentation(const Uuid& trackingID, const NativeWindowIdentity& nativeIdentity, std::int64_t workAreaID,
                                                   const Snapshots& rows, const DesktopProfile& profile, std::uint64_t transactionID,
                                                   std::uint64_t operationGeneration, const std::string& cause) const;
    // Removes the Desktop's highlight whatever window it shows; what the
    // controller's clear answers, false when nothing was handed over. The
    // acknowledgement callback runs for an acknowledged, settled outcome.
    bool publishAcceptedFocusClearPresentation(const DesktopProfile& profile, std::uint64_t operationGeneration, const AcceptedFocusClearTarget& target,
                                               std::function<void()> onAcknowledged, Completion onCompletion) const;

private:
    // The focused window of that WorkArea, as model and registry agree.
    std::shared_ptr<ManagedWindow> acceptedAutomaticFocusWindow(const Uuid& trackingID, std::int64_t workAreaID, const DesktopProfile& profile) const;
    std::optional<DesktopPresentationAuthorization> automaticFocusAuthorization(const ManagedWindow& window, std::int64_t workAreaID,
                                                                                const DesktopProfile& profile,
                                                                                const FocusPresentationReceipt& receipt) const;
    std::optional<DesktopPresentationAuthorization> clearAuthorization(const DesktopProfile& profile, const AcceptedFocusClearTarget& target,
                                                                       const FocusPresentationReceipt& receipt) const;

    Collaborators collaborators_;
};

}  // namespace corvane
