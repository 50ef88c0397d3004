/*
 * Folds one presentation event at a time into a copy of the scene state, then derives from the
 * result what is to be drawn. The event's type picks one sceneAfter function, which checks the
 * event against the state and hands its copy back unchanged when a condition fails. Focus owner
 * and stack bar override are dropped together, whereas the workspace stays until a focus or
 * structural event replaces it or HideAll empties the state. A focus intent is kept beside these
 * fields rather than written into them, so once it is revoked the render falls back on them.
 */
#include "CorvaneCore/overlays/OverlaySceneReducer.hpp"

#include <algorithm>

namespace corvane {

namespace {

// Returns the first entry with this id, or null. The pointer leads into the vector passed in, so
// it holds while that vector is neither changed nor destroyed.
const OverlayWorkAreaContent* sceneWorkArea(const std::vector<OverlayWorkAreaContent>& workAreas, std::int64_t id) {
    const auto found = std::find_if(workAreas.begin(), workAreas.end(), [&](const OverlayWorkAreaContent& workArea) { return workArea.id == id; });
    return found == workAreas.end() ? nullptr : &*found;
}

bool sceneWorkAreaListsItem(const OverlayWorkAreaContent& workArea, const Uuid& trackingID) {
    return std::any_of(workArea.stackItems.begin(), workArea.stackItems.end(),
                       [&](const OverlayStackItem& item) { return item.trackingID == trackingID; });
}

OverlaySceneState sceneAfterFocus(OverlaySceneState next, const OverlaySceneEvent::ApplyFocus& event) {
    const auto* accepted = std::get_if<FocusPresentationReceipt::PublishAccepted>(&event.receipt.action);
    const auto& content = event.content;
    // Nothing has been written to next yet, so a receipt for another profile or with another
    // action leaves the scene as it was.
    if (event.profileID != event.receipt.profileID || !accepted) return next;
    // The owner has to name a WorkArea of the workspace it arrives with, since the render looks it
    // up there by id.
    if (!sceneWorkArea(content.workspace().workAreas, content.activeWorkAreaID())) return next;

    // Has to be worked out before focusOwner is overwritten below. Receipt id and epochs are left
    // out, so a second receipt for the same window in the same WorkArea counts as the same owner.
    const bool sameOwner = next.focusOwner && next.focusOwner->profileID == event.profileID &&
                           next.focusOwner->identity == accepted->identity && next.focusOwner->workAreaID == content.activeWorkAreaID();
    next.workspace = content.workspace();
    next.presentationProfileID = event.profileID;
    // The receipt's focus epoch fills both the establishing and the current field; while the two
    // are equal, a revocation naming this receipt can still withdraw the owner.
    const auto& receipt = event.receipt;
    // Replaced even when the same window is presented again: the newest
    // receipt owns the highlight.
    next.focusOwner = OverlayFocusOwner{receipt.id,
                                        receipt.focusEpoch,
                                        event.profileID,
                                        receipt.profileRevision,
                                        receipt.knownIntentRevision,
                                        receipt.operationGeneration,
                                        receipt.focusEpoch,
                                        accepted->identity,
                                        content.activeWorkAreaID()};
    // An override in the content wins. Without one, an earlier override outlives a repeated
    // receipt for the same owner, but goes when window, WorkArea or profile differs, so a new
    // owner starts from its WorkArea's focused window.
    if (content.activeStackTrackingIDOverride()) {
        next.stackBarActiveTrackingIDOverride = content.activeStackTrackingIDOverride();
    } else if (!sameOwner) {
        next.stackBarActiveTrackingIDOverride.reset();
    }
    return next;
}

OverlaySceneState sceneAfterStructural(OverlaySceneState next, const OverlaySceneEvent::ApplyStructural& event) {
    const auto& baseline = event.baseline;
    if (event.profileID != baseline.profileID) return next;
    // The workspace is taken over once the profiles agree, even if the highlight turns out below
    // not to survive.
    next.workspace = event.content;
    next.presentationProfileID = event.profileID;

    const auto* focused = std::get_if<FocusStructuralPresentationBaseline::Focused>(&baseline.acceptedFocus);
    const OverlayWorkAreaContent* workArea = focused ? sceneWorkArea(event.content.workAreas, focused->workAreaID) : nullptr;
    // Of the profile revision just the incarnation is compared, so a revision that differs
    // elsewhere keeps the owner. A window accepted in WorkArea 3 and now named in WorkArea 5
    // survives too, provided the new content has a WorkArea 5.
    const bool survives = next.focusOwner && next.focusOwner->profileID == event.profileID &&
                          next.focusOwner->profileRevision.incarnation == baseline.profileRevision.incarnation && focused &&
                          focused->identity == next.focusOwner->identity && workArea;
    if (!survives) {
        next.focusOwner.reset();
        next.stackBarActiveTrackingIDOverride.reset();
        return next;
    }
    // The owner follows its window into another WorkArea and takes the
    // baseline's confirmation; its establishing receipt stays.
    OverlayFocusOwner& owner = *next.focusOwner;
    owner.workAreaID = focused->workAreaID;
    owner.profileRevision = baseline.profileRevision;
    owner.knownIntentRevision = baseline.knownIntentRevision;
    owner.operationGeneration = baseline.operationGeneration;
    owner.currentFocusEpoch = baseline.focusEpoch;
    // After a move the override may name an item of the old WorkArea; makeStackHUD would then find
    // no active item and the stack bar would vanish.
    if (next.stackBarActiveTrackingIDOverride && !sceneWorkAreaListsItem(*workArea, *next.stackBarActiveTrackingIDOverride)) {
        next.stackBarActiveTrackingIDOverride.reset();
    }
    return next;
}

OverlaySceneState sceneAfterClear(OverlaySceneState next, const FocusPresentationReceipt& receipt) {
    const auto* clear = std::get_if<FocusPresentationReceipt::ClearIfPresentedOwnerMatches>(&receipt.action);
    if (!next.focusOwner || !clear) return next;
    if (receipt.profileID != clear->profileID || next.focusOwner->profileID != clear->profileID) return next;
    // A clear without an identity applies to whichever window of the profile is the owner.
    if (clear->identity && *clear->identity != next.focusOwner->identity) return next;
    next.focusOwner.reset();
    next.stackBarActiveTrackingIDOverride.reset();
    return next;
}

// Example: a receipt with epoch 7 sets both epochs to 7, and revoking it removes the owner. If a
// structural refresh with epoch 8 came in between, the current epoch is 8, the establishing one
// still 7, and the owner stays.
OverlaySceneState sceneAfterProvisionalRevocation(OverlaySceneState next, const FocusPresentationReceipt& receipt) {
    const auto& owner = next.focusOwner;
    // A structural refresh that moved the current epoch protects the owner.
    if (!owner || owner->establishingReceiptID != receipt.id || owner->establishingFocusEpoch != receipt.focusEpoch ||
        owner->currentFocusEpoch != owner->establishingFocusEpoch) {
        return next;
    }
    next.focusOwner.reset();
    next.stackBarActiveTrackingIDOverride.reset();
    return next;
}

OverlaySceneState sceneAfterIntent(OverlaySceneState next, const FocusVisualIntent& intent) {
    if (intent.profileID.empty()) return next;
    // The target is looked up in the intent's own workspace, because the intent may belong to a
    // profile that is not the one shown.
    const OverlayWorkAreaContent* workArea = sceneWorkArea(intent.workspace.workAreas, intent.target.workAreaID());
    if (!workArea) return next;
    // A chip target must also be listed in its WorkArea, or the stack bar would have no item to
    // mark active.
    if (const auto* chip = std::get_if<FocusVisualIntentTarget::StackHUD>(&intent.target.value)) {
        if (!sceneWorkAreaListsItem(*workArea, chip->trackingID)) return next;
    }
    next.focusVisualIntent = intent;
    return next;
}

OverlaySceneState sceneAfterIntentRevocation(OverlaySceneState next, const FocusTransitionPresentationAuthority& authority) {
    // Comparing the authority keeps a late revocation from removing a newer intent that has
    // replaced its own.
    if (next.focusVisualIntent && next.focusVisualIntent->authority == authority) next.focusVisualIntent.reset();
    return next;
}

// The stack bar of one WorkArea with exactly one active chip; nothing when
// the active window is not in it or is listed twice.
std::optional<StackHUDState> makeStackHUD(const std::vector<OverlayWorkAreaContent>& workAreas, std::int64_t workAreaID,
                                          const std::optional<Uuid>& activeTrackingID) {
    if (!activeTrackingID) return std::nullopt;
    const OverlayWorkAreaContent* workArea = sceneWorkArea(workAreas, workAreaID);
    if (!workArea || !sceneWorkAreaListsItem(*workArea, *activeTrackingID)) return std::nullopt;
    std::vector<StackHUDItem> items;
    items.reserve(workArea->stackItems.size());
    // The check above also passes for duplicates, hence the count: two items with the active id
    // give 2 and no stack bar.
    int activeCount = 0;
    for (const OverlayStackItem& item : workArea->stackItems) {
        const bool isActive = item.trackingID == *activeTrackingID;
        activeCount += isActive ? 1 : 0;
        items.push_back(
            {.trackingID = item.trackingID, .pid = item.pid, .bundleIdentifier = item.bundleIdentifier, .appName = item.appName, .title = item.title, .isActive = isActive});
    }
    if (activeCount != 1) return std::nullopt;
    return StackHUDState{workArea->id, workArea->frame, std::move(items)};
}

}  // namespace

std::optional<OverlayRenderSnapshot> OverlaySceneReducer::renderSnapshot(const OverlaySceneState& state) {
    const auto& intent = state.focusVisualIntent;
    const auto* chip = intent ? std::get_if<FocusVisualIntentTarget::StackHUD>(&intent->target.value) : nullptr;
    const bool showsSameProfile = state.workspace && state.presentationProfileID && intent && *state.presentationProfileID == intent->profileID;
    // With profile A on screen, an intent for A that targets no chip is drawn over the state's
    // workspace, while a chip target or an intent for profile B brings in the intent's workspace.
    const bool showsIntentWorkspace = intent && (chip || !showsSameProfile);
    if (!showsIntentWorkspace && !state.workspace) return std::nullopt;
    const WorkspaceOverlayContent& shown = showsIntentWorkspace ? intent->workspace : *state.workspace;
    const std::optional<std::string> profileID = showsIntentWorkspace ? std::optional<std::string>(intent->profileID) : state.presentationProfileID;

    OverlayRenderSnapshot render;
    const auto& owner = state.focusOwner;
    // The owner counts as verified just when the workspace being drawn is of its profile and
    // contains its WorkArea; during an intent for another profile it is left out.
    if (owner && profileID && *profileID == owner->profileID && sceneWorkArea(shown.workAreas, owner->workAreaID)) {
        render.verifiedActiveWorkAreaID = owner->workAreaID;
    }
    const OverlayWorkAreaContent* selected = sceneWorkArea(shown.workAreas, shown.selectedWorkAreaID);
    // A pending intent outranks the accepted owner. Next comes a selected WorkArea that is empty
    // in the model, so the indicator can sit where no window has focus.
    if (intent) {
        render.indicatorWorkAreaID = intent->target.workAreaID();
    } else if (selected && selected->isModelEmpty) {
        render.indicatorWorkAreaID = selected->id;
    } else {
        render.indicatorWorkAreaID = render.verifiedActiveWorkAreaID;
    }
    if (chip) {
        render.stackBar = makeStackHUD(shown.workAreas, chip->workAreaID, chip->trackingID);
    } else if (render.verifiedActiveWorkAreaID) {
        const OverlayWorkAreaContent* active = sceneWorkArea(shown.workAreas, *render.verifiedActiveWorkAreaID);
        // active cannot be null: the verified id was set after the same lookup in the same
        // workspace succeeded.
        render.stackBar = makeStackHUD(shown.workAreas, active->id,
                                       state.stackBarActiveTrackingIDOverride ? state.stackBarActiveTrackingIDOverride : active->focusedTrackingID);
    }
    for (const OverlayWorkAreaContent& workArea : shown.workAreas) {
        render.workAreas.push_back({std::nullopt, workArea.id, workArea.frame, workArea.hasPresentableWindows, workArea.isModelEmpty});
    }
    render.selectedWorkAreaID = shown.selectedWorkAreaID;
    render.activeLayerName = shown.activeLayerName;
    // A layer count of 0 or less is rendered as 1.
    render.layerCount = std::max<std::int64_t>(shown.layerCount, 1);
    return render;
}

OverlaySceneTransition OverlaySceneReducer::reduce(const OverlaySceneState& state, const OverlaySceneEvent& event) {
    // Each payload type returns from its own branch. A type added to the variant needs one here as
    // well, since no fallback follows the last.
    OverlaySceneState next = std::visit(
        [&](const auto& payload) -> OverlaySceneState {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, OverlaySceneEvent::ApplyFocus>) return sceneAfterFocus(state, payload);
            if constexpr (std::is_same_v<Payload, OverlaySceneEvent::ApplyStructural>) return sceneAfterStructural(state, payload);
            if constexpr (std::is_same_v<Payload, OverlaySceneEvent::ClearFocus>) return sceneAfterClear(state, payload.receipt);
            if constexpr (std::is_same_v<Payload, OverlaySceneEvent::RevokeProvisional>) {
                return sceneAfterProvisionalRevocation(state, payload.receipt);
            }
            if constexpr (std::is_same_v<Payload, OverlaySceneEvent::ApplyFocusVisualIntent>) return sceneAfterIntent(state, payload.intent);
            if constexpr (std::is_same_v<Payload, OverlaySceneEvent::RevokeFocusVisualIntent>) {
                return sceneAfterIntentRevocation(state, payload.authority);
            }
            if constexpr (std::is_same_v<Payload, OverlaySceneEvent::HideAll>) return OverlaySceneState::empty();
        },
        event.value);
    // The render has to be made before next is moved into the result.
    auto render = renderSnapshot(next);
    return {std::move(next), std::move(render)};
}

}  // namespace corvane
