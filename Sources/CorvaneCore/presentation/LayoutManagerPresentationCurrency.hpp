#pragma once

// Presentation currency: whether a presentation's authorization still
// holds, one test per scope, and the active Desktop's own authorization.
// Every test reads live state, each owner under its own lock and never two
// at once, from any thread and without the model queue; a caller re-checks
// before every application.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/layout/DesktopPresentationCurrency.hpp"

namespace corvane {

class LayoutModelAccess;
struct DesktopPresentationAuthorization;
struct DisplayGeometry;
struct LayoutModelCollaborators;
struct LogicalWorkAreaFocus;
struct VisibleTargetPresentationAuthority;
struct VisibleWorkAreaIntentPresentationAuthority;

class LayoutManagerPresentationCurrency : public DesktopPresentationCurrency {
public:
    explicit LayoutManagerPresentationCurrency(LayoutModelAccess& model);

    bool isCurrent(const DesktopPresentationAuthorization& authorization) const override;
    // For the active Desktop as a whole, bound to a check that holds the
    // engine weakly; none unless management is available there.
    std::optional<DesktopPresentationAuthorization> activeDesktopPresentationAuthorization() override;
    // Focus-visual intents: the check bound into every intent's
    // authorization. Like `isCurrent` for other scopes; for an intent it
    // leaves the transition's authority to the capability that guards it.
    // Any thread.
    bool isCurrentFocusVisualIntentDelivery(const DesktopPresentationAuthorization& authorization) const override;
    // The current focus transition's id for traces, none when idle.
    std::optional<std::uint64_t> currentFocusTransitionTraceID() const override;

private:
    // One scope each.
    bool activeDesktopIsCurrent(const DesktopPresentationAuthorization& authorization) const;
    bool visibleLogicalWorkAreaIsCurrent(const DesktopPresentationAuthorization& authorization,
                                         const LogicalWorkAreaFocus& focus, const DisplayGeometry& displayGeometry) const;
    bool visibleWorkAreaIntentIsCurrent(const DesktopPresentationAuthorization& authorization,
                                        const VisibleWorkAreaIntentPresentationAuthority& authority) const;
    bool visibleAcceptedFocusIsCurrent(const DesktopPresentationAuthorization& authorization,
                                       const VisibleTargetPresentationAuthority& authority) const;
    // False; a logical launch's refusal is traced with the stage that refused it.
    bool rejectVisibleAcceptedFocus(const VisibleTargetPresentationAuthority& authority, const std::string& validationStage) const;
    // Focus-visual intents: the intent's WorkArea is in the active layer its
    // Desktop published at the intent's revision.
    bool intentWorkAreaIsPublished(const VisibleWorkAreaIntentPresentationAuthority& authority) const;

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
