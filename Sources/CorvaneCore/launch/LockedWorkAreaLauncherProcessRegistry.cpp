/*
 * Keeps the launcher processes that match the configured launcher set, and the panels last
 * observed for each, behind one lock. A process has to be registered before its panels are
 * accepted, and a change of configuration empties both collections, so registration must then
 * happen again. Removing a process takes its panels along. Readers get either a yes or no worked
 * out under the lock or a sorted copy that they can examine without it.
 */
#include "CorvaneCore/launch/LockedWorkAreaLauncherProcessRegistry.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

namespace corvane {

namespace {

bool launcherRegistryContainsPoint(const DebugWindowBounds& bounds, Point point) { return bounds.rect().contains(point); }

}  // namespace

// The whole identity is compared because a process id can be reused: the map holds one entry per
// pid, and a match on the pid alone could mean an earlier process.
bool LockedWorkAreaLauncherProcessRegistry::State::isRegisteredInstance(const ProcessInstanceIdentity& identity) const {
    const auto found = processes.find(identity.pid);
    return found != processes.end() && found->second.processIdentity == identity;
}

void LockedWorkAreaLauncherProcessRegistry::State::removeHintsOfProcess(std::int32_t pid) {
    std::erase_if(panelHints, [pid](const auto& entry) { return entry.first.process.pid == pid; });
}

// A start of 0 is raised to 1, so generation 0 is never handed out.
LockedWorkAreaLauncherProcessRegistry::LockedWorkAreaLauncherProcessRegistry(LauncherSet launchers, std::uint64_t initialGeneration)
    : state_(State{.configuration = std::move(launchers), .configurationGeneration = initialGeneration == 0 ? 1 : initialGeneration, .processes = {},
                   .panelHints = {}},
             "corvane.launcher-process-registry") {}

// Returns the generation now in force. An update with the same bundle identifiers and names keeps
// the number, the processes and the panels, so repeating it costs nothing.
std::uint64_t LockedWorkAreaLauncherProcessRegistry::updateConfiguration(const LauncherSet& launchers) {
    return state_.withLock([&](State& state) {
        if (state.configuration.bundleIdentifiers == launchers.bundleIdentifiers && state.configuration.appNames == launchers.appNames) {
            return state.configurationGeneration;
        }
        state.configuration = launchers;
        const std::uint64_t current = state.configurationGeneration;
        // Steps from 7 to 8, but from the largest 64-bit value back to 1, skipping 0.
        state.configurationGeneration = current == std::numeric_limits<std::uint64_t>::max() || current == 0 ? 1 : current + 1;
        // These entries were admitted under the old set and may not belong to the new one.
        // Clearing them in the same locked step as the generation change means that no reader sees
        // old processes under a new number.
        state.processes.clear();
        state.panelHints.clear();
        return state.configurationGeneration;
    });
}

// False means the process is not a configured launcher, and nothing was changed.
bool LockedWorkAreaLauncherProcessRegistry::registerProcess(const ProcessInstanceIdentity& processIdentity, const std::string& bundleIdentifier,
                                                            const std::string& appName) {
    return state_.withLock([&](State& state) {
        if (!state.configuration.contains(bundleIdentifier, appName)) return false;
        const auto existing = state.processes.find(processIdentity.pid);
        // The process id was reused by a new launch: the old panels are not its.
        if (existing != state.processes.end() && existing->second.processIdentity != processIdentity) state.removeHintsOfProcess(processIdentity.pid);
        // Registering the same instance again only refreshes its bundle identifier and name; its
        // panels stay.
        state.processes[processIdentity.pid] = WorkAreaLauncherProcessRegistration{processIdentity, bundleIdentifier, appName};
        return true;
    });
}

// With an identity given, only that very instance is removed. If pid 812 has been reused and
// registered anew, a late exit notice for the earlier process leaves the new one and its panels
// alone. Without an identity, whatever stands under the pid goes.
void LockedWorkAreaLauncherProcessRegistry::unregisterProcess(std::int32_t pid, const std::optional<ProcessInstanceIdentity>& processIdentity) {
    state_.withLock([&](State& state) {
        const auto found = state.processes.find(pid);
        if (processIdentity && (found == state.processes.end() || found->second.processIdentity != *processIdentity)) return;
        if (found != state.processes.end()) state.processes.erase(found);
        // Runs even when no process was found, which happens only if no identity was given, so
        // leftover panels of that pid are removed too.
        state.removeHintsOfProcess(pid);
    });
}

bool LockedWorkAreaLauncherProcessRegistry::contains(const ProcessInstanceIdentity& processIdentity) const {
    return state_.withLock([&](const State& state) { return state.isRegisteredInstance(processIdentity); });
}

void LockedWorkAreaLauncherProcessRegistry::recordPanel(const NativeWindowIdentity& nativeIdentity, const DebugWindowBounds& bounds, std::int64_t layer,
                                                        double observedAtUptime) {
    state_.withLock([&](State& state) {
        // A panel of an unregistered process is dropped silently; the caller gets no sign of it.
        if (!state.isRegisteredInstance(nativeIdentity.process)) return;
        // Each window has one hint, and the latest call replaces it whole. Observation times are
        // not compared, so the order of calls decides.
        state.panelHints[nativeIdentity] = WorkAreaLauncherPanelHint{nativeIdentity, bounds, layer, observedAtUptime};
    });
}

// The pid matters only when no window identity is given, and then all panels of that process go.
void LockedWorkAreaLauncherProcessRegistry::removePanel(const std::optional<NativeWindowIdentity>& nativeIdentity, std::int32_t pid) {
    state_.withLock([&](State& state) {
        if (nativeIdentity) {
            state.panelHints.erase(*nativeIdentity);
        } else {
            state.removeHintsOfProcess(pid);
        }
    });
}

void LockedWorkAreaLauncherProcessRegistry::dropPanelHints(const ProcessInstanceIdentity& processIdentity, double observedAtOrBefore) {
    state_.withLock([&](State& state) {
        std::erase_if(state.panelHints, [&](const auto& entry) {
            // The limit is inclusive: with 50.0, hints observed at 49.8 and 50.0 go and one from
            // 50.1 stays. A panel seen after the caller's cut-off is thereby kept.
            return entry.first.process == processIdentity && entry.second.observedAtUptime <= observedAtOrBefore;
        });
    });
}

void LockedWorkAreaLauncherProcessRegistry::clearPanelHints() {
    state_.withLock([](State& state) { state.panelHints.clear(); });
}

// Only the copying happens under the lock. The sorting works on the local copy after release, so
// other threads do not wait for it.
WorkAreaLauncherRegistrySnapshot LockedWorkAreaLauncherProcessRegistry::snapshot() const {
    WorkAreaLauncherRegistrySnapshot snapshot;
    state_.withLock([&](const State& state) {
        snapshot.configurationGeneration = state.configurationGeneration;
        snapshot.processes.reserve(state.processes.size());
        for (const auto& [pid, registration] : state.processes) snapshot.processes.push_back(registration);
        snapshot.panelHints.reserve(state.panelHints.size());
        for (const auto& [identity, hint] : state.panelHints) snapshot.panelHints.push_back(hint);
    });
    std::stable_sort(snapshot.processes.begin(), snapshot.processes.end(), [](const auto& left, const auto& right) {
        return std::tie(left.processIdentity.pid, left.bundleIdentifier) < std::tie(right.processIdentity.pid, right.bundleIdentifier);
    });
    // The hints come from an unordered map, so without this sort their order could differ between
    // snapshots. Pid 400 with window 9 comes before pid 512 with window 3.
    std::stable_sort(snapshot.panelHints.begin(), snapshot.panelHints.end(), [](const auto& left, const auto& right) {
        return std::tie(left.nativeIdentity.process.pid, left.nativeIdentity.windowID) < std::tie(right.nativeIdentity.process.pid, right.nativeIdentity.windowID);
    });
    return snapshot;
}

// One and the same hint must pass all four tests. A fresh hint elsewhere and an old one under the
// point do not add up to a yes.
bool LockedWorkAreaLauncherProcessRegistry::hasPanelHint(Point point, double now) const {
    return state_.withLock([&](const State& state) {
        return std::any_of(state.panelHints.begin(), state.panelHints.end(), [&](const auto& entry) {
            const WorkAreaLauncherPanelHint& hint = entry.second;
            return launcher_panel::isFreshHint(hint, now) && launcher_panel::isEligibleLayer(hint.layer) &&
                   launcherRegistryContainsPoint(hint.bounds, point) && state.isRegisteredInstance(hint.nativeIdentity.process);
        });
    });
}

// Works on the copied lists without the registry's lock, so it answers for the moment of the
// snapshot, with only the freshness judged at now. No position is involved, and the layer test is
// the keyboard one, not the one hasPanelHint uses.
bool WorkAreaLauncherRegistrySnapshot::hasKeyboardPanelHint(double now) const {
    return std::any_of(panelHints.begin(), panelHints.end(), [&](const WorkAreaLauncherPanelHint& hint) {
        if (!launcher_panel::isKeyboardEligibleLayer(hint.layer) || !launcher_panel::isFreshHint(hint, now)) return false;
        return std::any_of(processes.begin(), processes.end(), [&](const WorkAreaLauncherProcessRegistration& registration) {
            return registration.processIdentity == hint.nativeIdentity.process;
        });
    });
}

}  // namespace corvane
