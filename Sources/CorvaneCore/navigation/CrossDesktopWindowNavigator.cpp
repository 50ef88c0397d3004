/*
 * Each open resolves its target, lets CrossDesktopWindowSelectionPlan pick one of three routes,
 * and either acts at once or leaves the rest to timed steps. On the shortcut route control reaches
 * postChordAndCheckArrival directly or by way of postWhenModifiersReleased, and a delayed
 * fallBackUnlessArrived decides whether activation is still needed. generation_ ties the steps to
 * their open: each carries the number it began with and stops once a later open has raised the
 * counter.
 */
#include "CorvaneCore/navigation/CrossDesktopWindowNavigator.hpp"

#include "CorvaneCore/navigation/CrossDesktopWindowSelectionPlan.hpp"
#include "CorvaneCore/navigation/CrossDesktopWindowTargets.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

std::shared_ptr<CrossDesktopWindowNavigator> CrossDesktopWindowNavigator::make(std::shared_ptr<CrossDesktopWindowTargets> layoutManager,
                                                                               Environment environment, const AppLog& log) {
    // The private constructor is out of reach for std::make_shared. The object must still be owned
    // by a shared_ptr, because scheduleStep relies on weak_from_this. The log is kept by reference
    // and has to outlive the navigator.
    return std::shared_ptr<CrossDesktopWindowNavigator>(new CrossDesktopWindowNavigator(std::move(layoutManager), std::move(environment), log));
}

CrossDesktopWindowNavigator::CrossDesktopWindowNavigator(std::shared_ptr<CrossDesktopWindowTargets> layoutManager, Environment environment,
                                                         const AppLog& log)
    : layoutManager_(std::move(layoutManager)), environment_(std::move(environment)), log_(log) {}

std::string CrossDesktopWindowNavigator::open(const DesktopWindowSearchItem& item) {
    // An exception here leaves generation_ unchanged, so steps still pending from an earlier open
    // stay valid.
    const CrossDesktopWindowTarget target = layoutManager_->crossDesktopWindowTarget(item);
    const auto plan = CrossDesktopWindowSelectionPlan::choose(target, environment_.bindings(), environment_.secureInputEnabled());
    log_.trace("find-windows.other-desktop-selected", {},
               {{"desktopNumber", std::to_string(target.desktopNumber)},
                {"plan", std::string(caseName(plan.kind))},
                {"backLayer", target.isInActiveLayer ? "false" : "true"}},
               log_.desktop());
    // Raised on all three routes, even those that schedule nothing, so that an older chord or
    // fallback cannot act after a newer choice.
    const std::uint64_t generation = ++generation_;

    switch (plan.kind) {
        case CrossDesktopWindowSelectionPlan::Kind::switchByShortcut:
            // Staged before the chord can go out, since the switch may follow at any time after
            // it.
            layoutManager_->stageDesktopArrival(target);
            // The palette's own shortcut may still be held; posted now, the
            // chord would carry those modifiers and mean something else.
            if (environment_.physicalModifiersHeld()) {
                // The binding and target are copied because both are locals of this call and gone
                // when the step runs. The count starts at 1, as this delay is already the first
                // wait.
                scheduleStep(kModifierRecheckInterval, [binding = *plan.binding, target, generation](CrossDesktopWindowNavigator& navigator) {
                    navigator.postWhenModifiersReleased(binding, target, generation, 1);
                });
            } else {
                postChordAndCheckArrival(*plan.binding, target, generation);
            }
            break;
        case CrossDesktopWindowSelectionPlan::Kind::focusVisibleDesktop:
            // Returns the layout manager's own message, as no Desktop change takes place.
            if (!target.isInActiveLayer) return layoutManager_->focusBackLayerWindowOnVisibleDesktop(target);
            activate(target);
            break;
        case CrossDesktopWindowSelectionPlan::Kind::activateApplication:
            layoutManager_->stageDesktopArrival(target);
            activate(target);
            break;
    }
    return "Going to Desktop " + std::to_string(target.desktopNumber) + ".";
}

void CrossDesktopWindowNavigator::scheduleStep(double delay, std::function<void(CrossDesktopWindowNavigator&)> step) {
    environment_.schedule(delay, [weak = weak_from_this(), step = std::move(step)] {
        // The lock keeps the navigator alive while the step runs; if it was destroyed during the
        // delay, the step is dropped.
        if (const auto navigator = weak.lock()) step(*navigator);
    });
}

void CrossDesktopWindowNavigator::postChordAndCheckArrival(const DesktopShortcutBinding& binding, const CrossDesktopWindowTarget& target,
                                                           std::uint64_t generation) {
    // Read before posting, because afterwards the active Desktop could already be the new one and
    // a failed switch could not be told from a move by the user.
    const auto sourceKey = environment_.activeDesktopKey();
    environment_.postChord(binding);
    scheduleStep(kArrivalCheckDelay, [target, sourceKey, generation](CrossDesktopWindowNavigator& navigator) {
        navigator.fallBackUnlessArrived(target, sourceKey, generation);
    });
}

void CrossDesktopWindowNavigator::postWhenModifiersReleased(const DesktopShortcutBinding& binding, const CrossDesktopWindowTarget& target,
                                                            std::uint64_t generation, int rechecks) {
    if (generation != generation_) return;
    if (!environment_.physicalModifiersHeld()) {
        postChordAndCheckArrival(binding, target, generation);
        return;
    }
    // Tested after the modifiers, so a release noticed at the last check still posts the chord.
    // Checks come every 0.02 seconds, the fifteenth after about 0.3 seconds; if keys are still
    // held then, the application is activated without a chord.
    if (rechecks >= kModifierRechecksBeforeGivingUp) {
        activate(target);
        return;
    }
    scheduleStep(kModifierRecheckInterval, [binding, target, generation, rechecks](CrossDesktopWindowNavigator& navigator) {
        navigator.postWhenModifiersReleased(binding, target, generation, rechecks + 1);
    });
}

void CrossDesktopWindowNavigator::fallBackUnlessArrived(const CrossDesktopWindowTarget& target, const std::optional<std::string>& sourceKey,
                                                        std::uint64_t generation) {
    const auto currentKey = environment_.activeDesktopKey();
    if (generation != generation_) return;
    // Having started on A with target C, being on C ends here, being on B counts as a move by the
    // user, and still being on A leads to activation. An absent key equals no target, and absent
    // both before and now it counts as not moved.
    if (currentKey == target.nativeSpaceID) return;
    if (environment_.showingDesktopKeys().contains(target.nativeSpaceID)) return;
    // A switch still under way may yet arrive, and activating now would interfere with it.
    if (environment_.desktopSwitchInProgress()) {
        traceSkipped(target, "switch-in-progress");
        return;
    }
    if (currentKey != sourceKey) {
        // The user went elsewhere meanwhile; pulling them back would undo that.
        traceSkipped(target, "user-moved");
        return;
    }
    log_.trace("find-windows.shortcut-switch-timed-out", {}, {{"desktopNumber", std::to_string(target.desktopNumber)}}, log_.desktop());
    activate(target);
}

void CrossDesktopWindowNavigator::activate(const CrossDesktopWindowTarget& target) {
    // Told first, because the activation that follows names only a process id and not which of its
    // windows is wanted.
    layoutManager_->prepareActivation(target);
    environment_.activateApplication(target.pid);
}

void CrossDesktopWindowNavigator::traceSkipped(const CrossDesktopWindowTarget& target, const std::string& reason) const {
    log_.trace("find-windows.shortcut-fallback-skipped", {}, {{"desktopNumber", std::to_string(target.desktopNumber)}, {"reason", reason}},
               log_.desktop());
}

}  // namespace corvane
