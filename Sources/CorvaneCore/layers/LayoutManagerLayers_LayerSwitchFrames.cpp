// The windows of one layer taking the place of another's on screen: which
// windows are restored, parked or minimised, the frame writes in a fixed
// order under the closure coordinator's explicit effect lease, and their
// undo. Only each entering WorkArea's front comes back now; the other hidden
// windows of its stack stay parked until they are needed.

#include <cmath>

#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

constexpr double kLayerSwitchRestoreWait = 1.0;
constexpr double kLayerFrameTolerance = 1.0;

// Compares origin and size, each with the limit included: a left edge of 100 matches 101 but not
// 101.5.
bool layerFrameWithinTolerance(const Rect& a, const Rect& b) {
    return std::abs(a.minX() - b.minX()) <= kLayerFrameTolerance && std::abs(a.minY() - b.minY()) <= kLayerFrameTolerance &&
           std::abs(a.width() - b.width()) <= kLayerFrameTolerance && std::abs(a.height() - b.height()) <= kLayerFrameTolerance;
}

// A null layer adds nothing, so a switch may lack either side. Within a WorkArea the windows keep
// their stack order.
void appendLayerSwitchTargets(LayoutManagerLayers::LayerSwitchTargets& targets, const DesktopLayer* layer, LayoutManagerLayers::LayerFrameTarget::Kind kind) {
    if (!layer) return;
    // The map is ordered by id, as the switch's fixed order asks.
    for (const auto& [id, area] : layer->workAreas()) {
        for (const auto& window : area->windows()) targets.push_back({window, {kind, area}});
    }
}

}  // namespace

// Entering windows come before leaving ones. writeLayerFrames builds its lists in this order, so
// it is also the order of the frame writes.
LayoutManagerLayers::LayerSwitchTargets LayoutManagerLayers::layerSwitchTargets(const DesktopLayer* entering, const DesktopLayer* leaving) {
    LayerSwitchTargets targets;
    appendLayerSwitchTargets(targets, entering, LayerFrameTarget::Kind::workArea);
    appendLayerSwitchTargets(targets, leaving, LayerFrameTarget::Kind::hidden);
    return targets;
}

// Plans everything first, then acts in one authorised effect: minimise, restore, wait, write
// frames, minimise the rest. It throws focusTransitionSuperseded if the capability, the lease or
// the final authorisation no longer holds. The returned effects carry what compensateLayerFrames
// needs for the undo. With restoringStacksWhole each entering window counts as a front, so none is
// parked.
LayoutManagerLayers::LayerFrameEffects LayoutManagerLayers::writeLayerFrames(const LayerSwitchTargets& targets, const DesktopProfile& profile, bool restoringStacksWhole,
                                                                            const ExplicitWorkspaceOperationCapability& capability) {
    Windows windows;
    for (const auto& target : targets) windows.push_back(target.window);
    // Captured before any write, as these frames are both the undo state and the measure of which
    // windows have to move. The compensation stays empty until the effect is performed, so an
    // early return leaves nothing to undo.
    LayerFrameEffects effects{collaborators_.transactionExecutor.captureFrames(windows), std::nullopt};
    // Read once, so that all windows of the switch are judged by the same answer.
    const bool showing = isLayerHidingDesktopShowing(profile);

    // Each window's minimised state is read at most once per switch.
    std::map<Uuid, std::optional<bool>> minimizedMemo;
    // An unreadable result is remembered too and not tried again. The memo describes the state
    // before the switch and must not be consulted once the effect has begun.
    const auto minimized = [&](const ManagedWindow& window) -> std::optional<bool> {
        const auto found = minimizedMemo.find(window.trackingID());
        if (found != minimizedMemo.end()) return found->second;
        const auto reading = collaborators_.accessibility.readMinimized(window).minimized;
        minimizedMemo.emplace(window.trackingID(), reading);
        return reading;
    };
    const auto isHidden = [&](const ManagedWindow& window) { return collaborators_.runtime->isLayerHidden(window.trackingID()); };

    std::set<Uuid> fronts;
    std::set<std::int64_t> seenAreas;
    for (const auto& target : targets) {
        if (target.target.kind != LayerFrameTarget::Kind::workArea) continue;
        if (restoringStacksWhole) {
            // Each entering window is a front here, without asking for its minimised state.
            fronts.insert(target.window->trackingID());
        } else if (seenAreas.insert(target.target.area->id()).second) {
            // The insert succeeds only for the first window of a WorkArea, so targets from areas
            // 4, 4 and 7 lead to two lookups, not three.
            if (const auto front = layerSwitchFront(*target.target.area, minimized)) fronts.insert(front->trackingID());
        }
    }

    Windows restoreList;
    Windows hideList;
    std::set<Uuid> parked;
    for (const auto& target : targets) {
        const auto& window = *target.window;
        if (target.target.kind == LayerFrameTarget::Kind::workArea) {
            const bool front = fronts.contains(window.trackingID());
            // Both tests are needed: a front that is minimised but not layer-hidden was put away
            // by someone else and stays so. An unreadable window is neither restored nor parked.
            if (showing && front && minimized(window) == true && isHidden(window)) restoreList.push_back(target.window);
            // Does not depend on whether the Desktop shows: parked windows are left out of the
            // frame writes in either case.
            if (!front && isHidden(window) && minimized(window) == true) parked.insert(window.trackingID());
        } else if (showing && minimized(window) != true) {
            // An unreadable state counts as not minimised, so a leaving window in doubt is still
            // asked to minimise.
            hideList.push_back(target.window);
        }
    }

    std::vector<std::pair<std::shared_ptr<ManagedWindow>, Rect>> writeList;
    std::set<Uuid> written;
    for (const auto& target : targets) {
        if (parked.contains(target.window->trackingID())) continue;
        // Leaving windows go through the same calculation with their own WorkArea and may get a
        // frame write before they are minimised.
        const Rect frame = model_.layoutApplier().accessibilityFrameForWorkArea(*target.target.area, profile.displayIdentifier());
        const auto captured = effects.original.find(target.window->trackingID());
        // A window whose frame could not be captured has nothing to compare with and is written
        // regardless.
        if (captured && layerFrameWithinTolerance(captured->frame, frame)) continue;
        writeList.emplace_back(target.window, frame);
        written.insert(target.window->trackingID());
    }
    // Returns before the lease is requested, so a switch that changes nothing takes no part in the
    // arbitration.
    if (writeList.empty() && restoreList.empty() && hideList.empty()) return effects;

    ModelCommitArbitration& arbitration = collaborators_.commitArbitration;
    // Checked only now because the reads above wait on applications, during which a newer change
    // may have taken over.
    if (!layerChangeCapabilityIsCurrent(capability)) throw DesktopProfileError::focusTransitionSuperseded();
    const auto lease = arbitration.issueExplicitEffectLease(capability.closureIntent, {profile.nativeSpaceID()});
    if (!lease) throw DesktopProfileError::focusTransitionSuperseded();

    const auto switchEffect = [&] {
        Windows minimiseNow;
        // Windows that still need a frame write are held back until it is done. Of five leaving
        // windows, two of them in the write list, three are minimised here and two at the end.
        for (const auto& window : hideList) {
            if (!written.contains(window->trackingID())) minimiseNow.push_back(window);
        }
        const double requestStart = collaborators_.automaticFrameRetryUptimeProvider();
        std::set<Uuid> refused = setLayerHidden(true, minimiseNow, "layer-switch");
        // Unites the refusals of both batches, so the loops below can test a single set for
        // minimised and restored windows alike.
        refused.merge(setLayerHidden(false, restoreList, "layer-switch"));
        const double requestSeconds = collaborators_.automaticFrameRetryUptimeProvider() - requestStart;
        collaborators_.log.trace("layer.hiding.requested", {},
                                 {{"restoring", std::to_string(restoreList.size())},
                                  {"minimizing", std::to_string(minimiseNow.size())},
                                  {"requestMs", std::to_string(static_cast<long long>(requestSeconds * 1000.0))}});

        std::vector<std::pair<std::shared_ptr<ManagedWindow>, Rect>> appearing;
        std::vector<std::pair<std::shared_ptr<ManagedWindow>, Rect>> waiting;
        // A refused window is left out of both lists: it will not appear, and waiting for it would
        // only use up the time limit.
        for (const auto& window : restoreList) {
            if (refused.contains(window->trackingID())) continue;
            const auto inWriteList = std::ranges::find_if(writeList, [&](const auto& entry) { return entry.first == window; });
            const auto captured = effects.original.find(window->trackingID());
            if (inWriteList != writeList.end()) {
                // The settle is told the frame the window will end up with: the planned one if a
                // write follows, otherwise the captured one.
                appearing.emplace_back(window, inWriteList->second);
            } else if (captured) {
                appearing.emplace_back(window, captured->frame);
            }
            // The wait uses the captured frame even for a window about to move, because its new
            // frame has not been written yet.
            if (captured) waiting.emplace_back(window, captured->frame);
        }
        Windows disappearing;
        for (const auto& window : hideList) {
            // Includes the windows minimised only after their frame write, since the settle is
            // announced once for the whole switch. Their later refusals are not known at this
            // point.
            if (!refused.contains(window->trackingID())) disappearing.push_back(window);
        }
        noteLayerCurtainSettle(appearing, disappearing);
        // Has to come before the frame writes: once a window is moved, it no longer matches the
        // captured frame it is waited for with.
        waitUntilRestored(waiting, kLayerSwitchRestoreWait);

        std::vector<std::size_t> failed;
        // One rejected frame does not stop the others. Failures are collected as positions in
        // writeList and logged after the effect, without undoing the switch.
        for (std::size_t index = 0; index < writeList.size(); ++index) {
            try {
                collaborators_.frameEffects.execute(writeList[index].first, writeList[index].second, WindowFrameEffectContext::explicitLayout());
            } catch (const std::exception&) {
                failed.push_back(index);
            }
        }
        Windows minimiseAfterWrite;
        for (const auto& window : hideList) {
            if (written.contains(window->trackingID())) minimiseAfterWrite.push_back(window);
        }
        // Refusals of this batch are not passed on to the caller; setLayerHidden logs them and
        // leaves those windows out of the hidden set.
        setLayerHidden(true, minimiseAfterWrite, "layer-switch-after-frame");
        return failed;
    };

    // The effect runs inside the gate's critical section, and effects.compensation is handed over
    // to be filled in for a later undo.
    const auto failed = collaborators_.commitArbitration.effectApplicationGate().withCriticalSection([&] {
        return arbitration.performExplicitEffectIfAuthorized<std::vector<std::size_t>>(*lease, effects.compensation,
                                                                                        WindowClosureExplicitEffectOperation<std::vector<std::size_t>>(switchEffect));
    });
    // An empty optional means the effect was not authorised; an empty vector means every frame was
    // accepted.
    if (!failed) throw DesktopProfileError::focusTransitionSuperseded();
    for (const auto index : *failed) {
        collaborators_.log.trace("layer.frame.rejected", {}, {{"trackingID", writeList[index].first->trackingID().uuidString()}});
    }
    return effects;
}

// For callers that carry on whatever happens to the frames. An error is logged and a
// reconciliation pass requested instead of being thrown on. The returned effects are dropped, so a
// switch made this way cannot be undone through compensateLayerFrames.
void LayoutManagerLayers::bestEffortLayerSwitchFrames(const LayerSwitchTargets& targets, const DesktopProfile& profile,
                                                      const ExplicitWorkspaceOperationCapability& capability) {
    if (targets.empty()) return;
    try {
        writeLayerFrames(targets, profile, false, capability);
    } catch (const std::exception& error) {
        collaborators_.log.trace("layer.frames.unapplied", {}, {{"profileID", profile.nativeSpaceID()}, {"reason", error.what()}});
        reconcileLayerHiding();
    }
}

// Does nothing without a compensation or captured frames, as after an early return of
// writeLayerFrames. It puts back frames only; minimised states and the hidden set are not changed
// here.
void LayoutManagerLayers::compensateLayerFrames(const LayerFrameEffects& effects) {
    if (!effects.compensation || effects.original.empty()) return;
    bool requestUpdate = false;
    try {
        const auto ran = collaborators_.commitArbitration.effectApplicationGate().withCriticalSection([&] {
            return collaborators_.commitArbitration.performExplicitCompensationIfAuthorized<bool>(*effects.compensation,
                                                                                                 WindowClosureExplicitEffectOperation<bool>([&] {
                                                                                                     model_.restoreFrames(effects.original, "layer change rollback", {});
                                                                                                     return true;
                                                                                                 }));
        });
        // Without authorisation the operation does not run and no update is requested.
        requestUpdate = ran.has_value();
    } catch (const std::exception&) {
        // After an error it is unknown how many frames went back, so an update is requested as
        // well.
        requestUpdate = true;
    }
    if (!requestUpdate) return;
    if (const auto requestAutomaticUpdate = collaborators_.runtime->automaticUpdateRequestHandler()) requestAutomaticUpdate(WorkspaceEventKind::windowServer);
}

}  // namespace corvane
