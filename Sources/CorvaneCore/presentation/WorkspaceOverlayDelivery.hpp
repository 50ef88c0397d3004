#pragma once

// What the feedback presenter hands the overlays to draw: focus, clear and
// focus-visual-intent deliveries, their revocations, the Desktop's
// structure, the layout preview, notices and the empty-WorkArea
// backgrounds, and the hide that drops everything requested before it. The
// overlay controller answers it; every call may come from any thread and is
// applied on the main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplication.hpp"
#include "CorvaneCore/presentation/FocusStructuralPresentationAuthorization.hpp"

namespace corvane {

struct VisibleEmptyWorkAreaSource;
struct WorkAreaGeometry;
struct WorkspaceNoticeState;

class WorkspaceOverlayDelivery {
public:
    using Validation = DesktopPresentationAuthorization::Validation;
    using FocusCompletion = std::function<void(FocusPresentationOutcome)>;

    virtual ~WorkspaceOverlayDelivery() = default;

    virtual void hide() = 0;
    // The completion receives exactly one outcome, on the main thread.
    virtual void applyFocusPresentation(const FocusOverlayContent& content, const DesktopPresentationAuthorization& authorization, Validation validate,
                                        const FocusPresentationApplication& application, FocusCompletion completion) = 0;
    virtual void applyFocusPresentationClear(const DesktopPresentationAuthorization& authorization, Validation validate,
                                             const FocusPresentationApplication& application, FocusCompletion completion) = 0;
    virtual void applyFocusVisualIntent(const FocusVisualIntent& intent, const DesktopPresentationAuthorization& authorization, Validation validate,
                                        const FocusVisualIntentApplication& application) = 0;
    virtual void revokeFocusVisualIntent(const FocusTransitionPresentationAuthority& authority) = 0;
    virtual void revokeProvisionalFocusPresentation(const FocusProvisionalPresentationRevocationApplication& application) = 0;
    // `onPresented` runs once on the main thread whatever happens. The
    // content, which lists every window of the Desktop, is taken over.
    virtual void showWorkspace(std::optional<WorkspaceOverlayContent> content, double duration,
                               const DesktopPresentationAuthorization& authorization,
                               const FocusStructuralPresentationAuthorization& structuralAuthorization, Validation validate,
                               std::function<void()> onPresented) = 0;
    // The layout preview.
    virtual void show(const std::vector<WorkAreaGeometry>& geometries, std::optional<std::int64_t> selectedWorkAreaID, double duration,
                      const DesktopPresentationAuthorization& authorization, Validation validate) = 0;
    virtual void showNotice(const WorkspaceNoticeState& notice, double duration, const DesktopPresentationAuthorization& authorization,
                            Validation validate) = 0;
    virtual void refreshVisibleEmptyWorkAreas(const VisibleEmptyWorkAreaSource& source) = 0;
};

}  // namespace corvane
