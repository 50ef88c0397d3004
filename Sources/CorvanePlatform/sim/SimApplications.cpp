/*
 * Answers questions about simulated applications and takes activation, beep and URL requests. A
 * running application is a light handle that finds its record in the desktop state by instance
 * number on each question, while the workspace hands out the handles stored with those records.
 * Requests are logged as effects in the same state. An accepted activation takes effect later,
 * when a delayed task calls back into the desktop.
 */
#include "CorvanePlatform/sim/SimApplications.hpp"

#include "CorvanePlatform/sim/SimDesktop.hpp"

#include <algorithm>

namespace corvane {

// Finds the record by instance, not by pid, so a handle to an ended process does not start
// describing a later one with the same pid. The fallback stands in both for a lost world and for
// an instance with no record.
template <class T, class F>
T SimRunningApplication::read(T fallback, F&& field) const {
    auto world = world_.lock();
    if (!world) return fallback;
    return world->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> T {
        const auto* app = sim::applicationInstance(state, instance_);
        return app != nullptr ? field(*app) : fallback;
    });
}

std::optional<std::string> SimRunningApplication::bundleIdentifier() const {
    return read<std::optional<std::string>>(std::nullopt, [](const SimApplication& app) { return app.bundleIdentifier; });
}

std::optional<std::string> SimRunningApplication::localizedName() const {
    return read<std::optional<std::string>>(std::nullopt, [](const SimApplication& app) { return app.name; });
}

std::optional<double> SimRunningApplication::launchDate() const {
    // Read as a flag and a number: g++ 12 at -O3 takes the empty payload of
    // an absent optional<double> handed through `read` for uninitialised.
    const auto [reported, seconds] =
        read(std::pair(false, 0.0), [](const SimApplication& app) { return std::pair(app.reportsLaunchDate, app.startTime.secondsSince1970()); });
    return reported ? std::optional(seconds) : std::nullopt;
}

ActivationPolicy SimRunningApplication::activationPolicy() const {
    return read(ActivationPolicy::prohibited, [](const SimApplication& app) { return app.activationPolicy; });
}

bool SimRunningApplication::isHidden() const {
    return read(false, [](const SimApplication& app) { return app.hidden; });
}

bool SimRunningApplication::isTerminated() const {
    // The fallback is true, so a handle whose world or record is gone counts as ended.
    return read(true, [](const SimApplication& app) { return app.terminated; });
}

// Logs the request whether it is accepted or refused, then returns the decision at once. The
// activation itself, if there is one, happens in completeActivation.
bool SimRunningApplication::activate() {
    auto world = world_.lock();
    if (!world) return false;
    return world->mutate([&](SimDesktopState& state, SimPendingEffects& effects, double now) {
        auto* app = sim::applicationInstance(state, instance_);
        const bool accepted = app != nullptr && !app->terminated && app->acceptsActivation;
        SimEffect effect;
        effect.kind = SimEffectKind::activationRequest;
        effect.uptime = now;
        effect.pid = pid_;
        effect.result = accepted ? AXError::success : AXError::failure;
        state.effects.push_back(std::move(effect));
        // An accepted request without a delay schedules nothing, so it reports success and the
        // application never comes forward because of it.
        if (accepted && app->activationDelay) {
            app->activationOnItsWay = true;
            // The task captures the pid and instance by value because this handle may be gone when
            // it runs.
            effects.scheduledTasks.push_back(
                {*app->activationDelay, [pid = pid_, instance = instance_](SimDesktop& desktop) { desktop.completeActivation(pid, instance); }});
        }
        return accepted;
    });
}

bool SimRunningApplication::isActivationOnItsWay() const {
    return read(false, [](const SimApplication& app) { return app.activationOnItsWay; });
}

// Returns the stored handles, not new ones, so repeated calls give the same object for the same
// instance.
std::vector<std::shared_ptr<RunningApplication>> SimApplicationWorkspace::runningApplications() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) {
        std::vector<std::shared_ptr<RunningApplication>> result;
        for (const auto& app : state.applications) {
            if (!app.terminated) result.push_back(app.handle);
        }
        return result;
    });
}

std::shared_ptr<RunningApplication> SimApplicationWorkspace::frontmostApplication() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) -> std::shared_ptr<RunningApplication> {
        const auto* app = sim::frontmostApplication(state);
        return app != nullptr ? app->handle : nullptr;
    });
}

std::shared_ptr<RunningApplication> SimApplicationWorkspace::application(ProcessID pid) {
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> std::shared_ptr<RunningApplication> {
        const auto* app = sim::liveApplication(state, pid);
        return app != nullptr ? app->handle : nullptr;
    });
}

std::vector<std::shared_ptr<RunningApplication>> SimApplicationWorkspace::applications(std::string_view bundleIdentifier) {
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) {
        std::vector<std::shared_ptr<RunningApplication>> result;
        for (const auto& app : state.applications) {
            if (!app.terminated && app.bundleIdentifier == bundleIdentifier) result.push_back(app.handle);
        }
        return result;
    });
}

std::optional<std::string> SimApplicationWorkspace::applicationPath(std::string_view bundleIdentifier) {
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> std::optional<std::string> {
        for (const auto& [path, info] : state.applicationBundles) {
            if (info.bundleIdentifier == bundleIdentifier) return path;
        }
        return std::nullopt;
    });
}

void SimApplicationWorkspace::beep() {
    world_->mutate([](SimDesktopState& state, SimPendingEffects&, double now) {
        SimEffect effect;
        effect.kind = SimEffectKind::beep;
        effect.uptime = now;
        state.effects.push_back(std::move(effect));
    });
}

// Accepts a URL whose scheme is in openableURLSchemes and which has something after the colon.
// With "notes" listed, "notes:today" is handled, but "notes:" is refused because colon + 1 is 6
// and so is the size. The comparison is case-sensitive.
bool SimApplicationWorkspace::openURL(std::string_view url) {
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double now) {
        const auto colon = url.find(':');
        const auto scheme = colon == std::string_view::npos ? std::string_view() : url.substr(0, colon);
        // The test for an empty scheme comes first, so without a colon the sum on npos is not
        // evaluated.
        const bool handled = !scheme.empty() && colon + 1 < url.size() &&
                             std::find(state.openableURLSchemes.begin(), state.openableURLSchemes.end(), scheme) != state.openableURLSchemes.end();
        SimEffect effect;
        effect.kind = SimEffectKind::urlOpen;
        effect.uptime = now;
        effect.name = std::string(url);
        effect.result = handled ? AXError::success : AXError::failure;
        // Refused URLs are logged as well, with a failure result.
        state.effects.push_back(std::move(effect));
        return handled;
    });
}

}  // namespace corvane
