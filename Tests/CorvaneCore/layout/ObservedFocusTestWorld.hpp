#pragma once

// The focus model world with an observed focus change under way:
// "Editor - Draft" in WorkArea 1 and "Mail - Inbox" in WorkArea 2 of the
// shown Desktop, Inbox focused in the model; the system has focused Draft,
// and the report names it. The services of the paths that may own a report
// answer as the test sets them.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/focus/CrossLayerActivationRequest.hpp"
#include "CorvaneCore/focus/LayoutManagerObservedFocus.hpp"
#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "Support/closure/ScriptedWindowClosureFocusCallbacks.hpp"
#include "CorvaneCore/identity/WindowCandidateRoutingHint.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"

namespace corvane::testing {

struct ObservedWorld : FocusModelWorld {
    ObservedWorld() {
        draft = open("Editor", "Draft", Rect(40, 100, 400, 300));
        inbox = open("Mail", "Inbox", Rect(760, 100, 400, 300));
        stack(1, {draft});
        stack(2, {inbox});
        profile->setInitialized(true);
        profile->setFocusedWorkAreaID(2);
        profile->setFocusedWindowTrackingID(inbox->trackingID());
        world().focusWindow(windowNumbers.at("Draft"));
        model->observedFocus().setObservedFocusServices(
            {.closureCallbacks = closureCallbacks,
             .fullScreenReturnFocusedWindowEvent = [this](const std::optional<NativeWindowIdentity>&, std::int32_t) { return fullScreenOwns; },
             .logicalLaunchPresentationFocusEvent = [this](const NativeWindowIdentity& identity) { launchPresentationEvents.push_back(identity); },
             .launchCannotTargetTrackedWindow = [this](const NativeWindowIdentity&) { return launchTargetIsTracked; },
             .crossLayerActivationRequest = [this](const ManagedWindow&, const DesktopProfile&) { return backLayerRequest; },
             .scheduleCrossLayerActivation = [this](const CrossLayerActivationRequest& request) { scheduledSwitches.push_back(request); },
             .afterInputSeen = [this](std::function<void()> passed) { inputNotYetSeen.push_back(std::move(passed)); }});
        model->modelFocusTransitions().setFocusTransitionsBecameIdleHandler([this] { ++idleNotes; });
        systemLog.clear();
    }

    NativeWindowIdentity draftIdentity() const { return *draft->nativeWindowIdentity(); }
    WindowCandidateRoutingHint hintFor(const NativeWindowIdentity& identity) const {
        return {.pid = identity.process.pid,
                .process = identity.process,
                .address = WindowServerAddress{identity.process.pid, identity.windowID},
                .evidence = WindowCandidateRoutingEvidence::axWindowNumber};
    }
    bool report(std::optional<WindowCandidateRoutingHint> hint = std::nullopt) {
        return model->observedFocus().reconcileObservedFocusedWindowChange(draft->pid(), hint, now(), [this] { ++busyCalls; }, {});
    }
    // Gives the Desktop a second layer, so focus on a window outside the
    // active one may ask for a switch.
    CrossLayerActivationRequest secondLayerRequest() {
        const auto back = DesktopLayer::make(Uuid::fromString("00000000-0000-0000-0000-0000000000B2").value(), "Back", false, profile->nativeSpaceID());
        profile->installLayers({profile->layers().front(), back}, profile->activeLayerID());
        return CrossLayerActivationRequest{.nativeSpaceID = profile->nativeSpaceID(),
                                           .fromLayerID = profile->activeLayerID(),
                                           .toLayerID = back->id(),
                                           .trackingID = draft->trackingID(),
                                           .nativeIdentity = draftIdentity()};
    }
    std::string beginTrace() const {
        const auto begins = traces("transition.begin");
        return begins.empty() ? "" : begins.back();
    }
    // The centre of Draft in the window list, where a click lands on it.
    Point draftCentre() const {
        for (const auto& row : DebugWindows::snapshots(*platform.windowServer)) {
            if (row.windowID != static_cast<std::int64_t>(windowNumbers.at("Draft"))) continue;
            const Rect bounds = row.bounds.rect();
            return {bounds.minX() + bounds.width() / 2, bounds.minY() + bounds.height() / 2};
        }
        return {};
    }
    bool focusedInModel(const std::shared_ptr<ManagedWindow>& window) const { return profile->focusedWindowTrackingID() == window->trackingID(); }
    // The input taps have seen every input made so far.
    void inputSeen() {
        auto waiting = std::move(inputNotYetSeen);
        inputNotYetSeen.clear();
        for (auto& passed : waiting) passed();
    }

    std::shared_ptr<ManagedWindow> draft;
    std::shared_ptr<ManagedWindow> inbox;
    std::shared_ptr<ScriptedWindowClosureFocusCallbacks> closureCallbacks = std::make_shared<ScriptedWindowClosureFocusCallbacks>();
    bool fullScreenOwns = false;
    bool launchTargetIsTracked = false;
    std::optional<CrossLayerActivationRequest> backLayerRequest;
    std::vector<NativeWindowIdentity> launchPresentationEvents;
    std::vector<CrossLayerActivationRequest> scheduledSwitches;
    // What waits for the input taps to see the input made so far.
    std::vector<std::function<void()>> inputNotYetSeen;
    int busyCalls = 0;
    int idleNotes = 0;
};

}  // namespace corvane::testing
