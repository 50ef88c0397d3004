#pragma once

// The one record of what the overlays show (which Desktop's workspace, which
// window owns the focus highlight and under which receipt, the stack bar's
// active item, a running focus transition's provisional highlight) and the
// pure function that folds one presentation event into it. The overlay
// controller owns the only state, reduces it on the main thread and hands
// the render to the hosts.
//
// This is where the receipt rules end: a highlight belongs to the receipt
// that made it, a clear removes it only when it names the shown owner, a
// provisional highlight is withdrawn only while it is exactly the one its
// receipt made, and a structural refresh keeps the owner only while the
// model's accepted focus still names the same window.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CorvaneCore/focus/FocusTransitionPresentationAuthority.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/presentation/FocusPresentationReceipt.hpp"
#include "CorvaneCore/presentation/FocusStructuralPresentationAuthorization.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

// The window whose focus highlight is shown, with the receipt data it was
// accepted under and the confirmation it was last refreshed by.
struct OverlayFocusOwner {
    Uuid establishingReceiptID{};
    std::uint64_t establishingFocusEpoch = 0;
    std::string profileID;
    WorkspaceProfileRevision profileRevision{};
    std::uint64_t knownIntentRevision = 0;
    std::uint64_t operationGeneration = 0;
    // Equal to the establishing epoch until a structural refresh moves it.
    std::uint64_t currentFocusEpoch = 0;
    NativeWindowIdentity identity{};
    std::int64_t workAreaID = 0;
    friend bool operator==(const OverlayFocusOwner&, const OverlayFocusOwner&) = default;
};

struct OverlaySceneState {
    std::optional<WorkspaceOverlayContent> workspace;
    std::optional<OverlayFocusOwner> focusOwner;
    // The stack item shown as active instead of the WorkArea's focused window.
    std::optional<Uuid> stackBarActiveTrackingIDOverride;
    // The Desktop profile id of `workspace`.
    std::optional<std::string> presentationProfileID;
    std::optional<FocusVisualIntent> focusVisualIntent;

    static OverlaySceneState empty() { return {}; }
    friend bool operator==(const OverlaySceneState&, const OverlaySceneState&) = default;
};

struct OverlaySceneEvent {
    struct ApplyFocus {
        FocusOverlayContent content;
        FocusPresentationReceipt receipt;
        std::string profileID;
    };
    struct ApplyStructural {
        WorkspaceOverlayContent content;
        FocusStructuralPresentationBaseline baseline;
        std::string profileID;
    };
    struct ClearFocus {
        FocusPresentationReceipt receipt;
    };
    struct RevokeProvisional {
        FocusPresentationReceipt receipt;
    };
    struct ApplyFocusVisualIntent {
        FocusVisualIntent intent;
    };
    struct RevokeFocusVisualIntent {
        FocusTransitionPresentationAuthority authority{};
    };
    struct HideAll {};

    std::variant<ApplyFocus, ApplyStructural, ClearFocus, RevokeProvisional, ApplyFocusVisualIntent, RevokeFocusVisualIntent, HideAll> value;
};

// The state after an event and its render, made whether or not the event
// changed anything.
struct OverlaySceneTransition {
    OverlaySceneState state;
    std::optional<OverlayRenderSnapshot> render;
    friend bool operator==(const OverlaySceneTransition&, const OverlaySceneTransition&) = default;
};

namespace OverlaySceneReducer {

// Never fails: an event whose conditions do not hold leaves the state as it was.
OverlaySceneTransition reduce(const OverlaySceneState& state, const OverlaySceneEvent& event);
// Nothing when there is no workspace to show.
std::optional<OverlayRenderSnapshot> renderSnapshot(const OverlaySceneState& state);

}  // namespace OverlaySceneReducer

}  // namespace corvane
