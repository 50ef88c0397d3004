/*
 * Takes each delivered activation through two halves. The first runs at once in handle: it may
 * hold the activation back, otherwise it freezes what is known at that moment into an Activation
 * and passes it on. The second runs in a later main-loop turn, through finishActivation and, when
 * tracked windows must be captured, takeIn; it acts only if the activation is still the newest and
 * its application still frontmost. Two counters keep late callbacks harmless: the processor's
 * generation dates activations, and the deferral generation dates scheduled re-runs.
 */
#include "CorvaneCore/shell/startup/ApplicationActivationIntake.hpp"

#include <algorithm>

#include "CorvaneCore/autotile/WorkAreaLauncherProcessRegistry.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/shell/ActivationsBeingTakenIn.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SecureInputDiagnostics.hpp"
#include "CorvaneCore/shell/WorkAreaApplicationActivationProcessor.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

// For trace text only; the Activation itself carries an empty string when there is no bundle
// identifier.
std::string activationIntakeBundleText(const RunningApplication& application) { return application.bundleIdentifier().value_or("unknown"); }

}  // namespace

// The constructor is private, so make_shared cannot reach it. The object must be owned by a
// shared_ptr because its callbacks rely on weak_from_this. Collaborators holds references, so what
// they refer to must outlive the intake.
std::shared_ptr<ApplicationActivationIntake> ApplicationActivationIntake::make(Collaborators collaborators, Services services) {
    return std::shared_ptr<ApplicationActivationIntake>(new ApplicationActivationIntake(collaborators, std::move(services)));
}

ApplicationActivationIntake::ApplicationActivationIntake(Collaborators collaborators, Services services)
    : collaborators_(collaborators), services_(std::move(services)) {}

void ApplicationActivationIntake::handle(const std::shared_ptr<RunningApplication>& application) {
    if (!application) return;
    const ProcessID pid = application->processIdentifier();
    registerLauncherProcess(*application, pid);
    if (deferForUnprovenLauncherInteraction(*application, pid)) return;
    // Not held back: a scheduled re-run is void.
    deferralPending_ = false;
    // Makes the number held by a waiting timer outdated: one scheduled as 5 finds 6 here and does
    // nothing. Forgetting the traced deadline lets a later hold be traced even if its deadline is
    // the same.
    ++deferralGeneration_;
    lastTracedProofDeadline_.reset();

    // Control, the pointer's display and the generation are read now because they may have changed
    // by the time the second half runs. The processor counts before it calls the handler, so this
    // generation is the activation's own.
    Activation activation{application, pid, ProcessInstanceIdentity::current(pid, collaborators_.processes),
                          (collaborators_.input.modifierFlags() & modifier_flag::kControl) != 0, collaborators_.processor.generation(),
                          application->bundleIdentifier().value_or(""), application->localizedName().value_or(""), false, std::nullopt, uptime()};
    const Routing& routing = services_.routing;
    activation.isLauncher = routing.isLauncher && routing.isLauncher(activation.bundleIdentifier, activation.appName);
    if (activation.controlHeld && routing.cursorContext) activation.cursor = routing.cursorContext();
    auto details = collaborators_.secureInput.snapshot().traceDetails();
    details["bundleIdentifier"] = activationIntakeBundleText(*application);
    details["pid"] = std::to_string(pid);
    trace("workspace.did-activate-application", std::move(details));

    // Comes before the bypass below, so the program's own activations are forwarded too.
    if (services_.forwardToFocusExecutor) {
        services_.forwardToFocusExecutor(pid, activation.process ? std::optional<Date>(activation.process->launchDate) : std::nullopt);
        trace("workspace.focus-executor.activation-forwarded", {{"pid", std::to_string(pid)}});
    }

    if (bypassInternalActivation(activation)) return;
    correlateLauncherActivation(activation);
    // Placed after the bypass, which returns without a matching noteTakenIn. From here on, both
    // finishActivation and takeIn report the activation as taken in, even when it proves stale.
    if (services_.beingTakenIn) services_.beingTakenIn->noteSeen(activation.generation);

    // The rest runs in a later turn of the main loop, once auto-tile has
    // noted the activation, so that an activation delivered meanwhile
    // supersedes this one.
    auto finish = [weakSelf = weak_from_this(), activation = std::move(activation)](const std::optional<AutomaticActivationToken>& token) {
        if (auto self = weakSelf.lock()) self->finishActivation(activation, token);
    };
    if (services_.noteAutoTileActivation) {
        services_.noteAutoTileActivation(std::move(finish));
    } else {
        // Without auto-tile the second half is still queued rather than called directly, so it
        // keeps running in a later turn; there is no token to pass.
        collaborators_.runtime.mainQueue()->async([finish = std::move(finish)] { finish(std::nullopt); });
    }
}

// Runs before the hold, so the registry learns of a process even when its activation is held back.
// Whether the process is a launcher is not checked here.
void ApplicationActivationIntake::registerLauncherProcess(const RunningApplication& application, ProcessID pid) {
    if (!services_.launcherRegistry || pid <= 0) return;
    const auto process = ProcessInstanceIdentity::current(pid, collaborators_.processes);
    if (!process) return;
    services_.launcherRegistry->registerProcess(*process, application.bundleIdentifier().value_or(""), application.localizedName().value_or(""));
}

bool ApplicationActivationIntake::deferForUnprovenLauncherInteraction(const RunningApplication& application, ProcessID pid) {
    if (!services_.launchArbiter) return false;
    const double now = uptime();
    const std::optional<double> deadline = services_.launchArbiter->unprovenLauncherInteractionDeadline(now);
    if (!deadline) return false;
    // One re-run at a time; it looks at whichever application is frontmost then.
    if (deferralPending_) return true;
    deferralPending_ = true;
    const std::uint64_t deferral = ++deferralGeneration_;
    // Re-runs that are held again for an unchanged deadline add no further trace line.
    if (lastTracedProofDeadline_ != deadline) {
        lastTracedProofDeadline_ = deadline;
        trace("workspace.logical-launch-handoff.activation-routing-withheld",
              {{"bundleIdentifier", activationIntakeBundleText(application)},
               {"pid", std::to_string(pid)},
               {"proofDeadline", AppLog::shortestDecimalText(*deadline)}});
    }
    // A deadline 0.5 s away gives 0.02 s, one already 0.003 s past gives 0.001 s. A longer wait is
    // therefore split into short slices, with the arbiter asked again after each.
    const double delay = std::min(std::max(*deadline - now, kMinimumDeferral), kMaximumDeferral);
    collaborators_.runtime.mainQueue()->asyncAfter(delay, [weakSelf = weak_from_this(), deferral] {
        if (auto self = weakSelf.lock()) self->rerunDeferred(deferral);
    });
    return true;
}

void ApplicationActivationIntake::rerunDeferred(std::uint64_t deferralGeneration) {
    if (deferralGeneration != deferralGeneration_) return;
    // Must be cleared before delivering: deliver leads back into handle, where a flag still set
    // would hold the activation without scheduling another re-run.
    deferralPending_ = false;
    // Goes through the processor rather than straight to handle, so the re-run gets a generation
    // of its own. With nothing frontmost, the chain ends until the next activation.
    if (auto frontmost = collaborators_.applications.frontmostApplication()) collaborators_.processor.deliver(frontmost);
}

void ApplicationActivationIntake::finishActivation(const Activation& activation, const std::optional<AutomaticActivationToken>& token) {
    const Routing& routing = services_.routing;
    if (routing.router && routing.captureTrackedWindows) {
        // The activation and token are copied because the capture may complete after this call has
        // returned.
        routing.captureTrackedWindows([weakSelf = weak_from_this(), activation, token](std::unordered_set<NativeWindowIdentity> tracked) {
            if (const auto self = weakSelf.lock()) self->takeIn(activation, token, tracked);
        });
        return;
    }
    if (!isStale(activation)) {
        // Every routed activation is a workspace event of its own.
        if (services_.takeWorkspaceEventID) services_.takeWorkspaceEventID();
        reconcileVerifiedClick(activation);
        synchronizeWithActiveApplication(activation.controlHeld);
    }
    noteTakenIn(activation);
}

void ApplicationActivationIntake::takeIn(const Activation& activation, const std::optional<AutomaticActivationToken>& token,
                                         const std::unordered_set<NativeWindowIdentity>& trackedWindows) {
    // Checked after the capture, since a newer activation may have arrived while it ran.
    if (!isStale(activation)) {
        if (services_.takeWorkspaceEventID) services_.takeWorkspaceEventID();
        routeActivation(activation, token, trackedWindows);
        synchronizeWithActiveApplication(activation.controlHeld);
    }
    noteTakenIn(activation);
}

void ApplicationActivationIntake::noteTakenIn(const Activation& activation) {
    if (services_.beingTakenIn) services_.beingTakenIn->noteTakenIn(activation.generation);
}

// A newer activation was delivered, or another application came to the front.
bool ApplicationActivationIntake::isStale(const Activation& activation) const {
    if (collaborators_.processor.generation() != activation.generation) return true;
    // Catches a change of front application that has not been delivered yet, which the generation
    // alone would miss. Nothing being frontmost also counts as stale.
    const auto frontmost = collaborators_.applications.frontmostApplication();
    return !frontmost || frontmost->processIdentifier() != activation.pid;
}

// The click is looked up by process instance, so an activation whose process identity could not be
// read matches none. True means a click was found and reconcileClick accepted it.
bool ApplicationActivationIntake::reconcileVerifiedClick(const Activation& activation) {
    if (!activation.process || !services_.recentVisibleWindowClick || !services_.reconcileClick) return false;
    const auto click = services_.recentVisibleWindowClick(*activation.process, uptime());
    return click && services_.reconcileClick(*click);
}

void ApplicationActivationIntake::synchronizeWithActiveApplication(bool controlHeld) {
    // Without a source for the current selection, the synchronizer is still called, with none.
    if (services_.synchronizeSelection) {
        services_.synchronizeSelection(services_.currentSelection ? services_.currentSelection() : std::nullopt, controlHeld);
    }
    if (services_.reconcileManagementAvailability) services_.reconcileManagementAvailability();
}

void ApplicationActivationIntake::trace(std::string_view event, std::map<std::string, std::string> details) const {
    collaborators_.log.trace(event, {}, details, collaborators_.log.desktop());
}

double ApplicationActivationIntake::uptime() const { return collaborators_.runtime.clock().uptime(); }

}  // namespace corvane
