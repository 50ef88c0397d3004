/*
 * Answers process questions from the simulated world's state. Each method does its work inside one
 * mutate call and hands back a copy, so callers never hold a reference into the world. startTime
 * and sendSignalZero look pids up in the same table that spawnDetached adds to, so a spawned
 * helper is visible to both as soon as the spawn returns.
 */
#include "CorvanePlatform/sim/SimProcessServices.hpp"

#include "CorvanePlatform/sim/SimDesktop.hpp"

namespace corvane {

ProcessID SimProcessServices::currentProcessID() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.ownPID; });
}

std::optional<ProcessStartTime> SimProcessServices::startTime(ProcessID pid) {
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) -> std::optional<ProcessStartTime> {
        if (pid < 1) return std::nullopt;
        auto found = state.processes.find(pid);
        // An entry that is no longer alive is answered like one that was never there.
        if (found == state.processes.end() || !found->second.alive) return std::nullopt;
        return found->second.startTime;
    });
}

SignalProbeResult SimProcessServices::sendSignalZero(ProcessID pid) {
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double) {
        // 0 and negative pids name process groups, which always hold this process.
        if (pid <= 0) return SignalProbeResult::delivered;
        auto found = state.processes.find(pid);
        if (found == state.processes.end() || !found->second.alive) return SignalProbeResult::noSuchProcess;
        // Permission counts only after the process is found alive: a dead pid listed in
        // signalNotPermitted still gives noSuchProcess.
        return state.signalNotPermitted.contains(pid) ? SignalProbeResult::notPermitted : SignalProbeResult::delivered;
    });
}

std::optional<std::string> SimProcessServices::bootSessionUUID() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.bootSessionUUID; });
}

std::map<std::string, std::string> SimProcessServices::environment() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.environment; });
}

std::vector<std::string> SimProcessServices::arguments() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.arguments; });
}

MainBundle SimProcessServices::mainBundle() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.mainBundle; });
}

RunningSystemVersion SimProcessServices::runningSystemVersion() {
    return world_->mutate([](SimDesktopState& state, SimPendingEffects&, double) { return state.runningSystemVersion; });
}

std::expected<ProcessID, int> SimProcessServices::spawnDetached(const std::string& executablePath, const std::vector<std::string>& arguments) {
    const double wallClock = world_->runtime().clock().wallClockSeconds();
    return world_->mutate([&](SimDesktopState& state, SimPendingEffects&, double now) -> std::expected<ProcessID, int> {
        SimEffect effect;
        effect.kind = SimEffectKind::helperSpawn;
        effect.uptime = now;
        effect.name = executablePath;
        effect.arguments = arguments;
        effect.result = state.spawnError ? AXError::failure : AXError::success;
        // Recorded before the error check, so a failed spawn leaves an effect too, marked as a
        // failure, but takes no pid and adds no process.
        state.effects.push_back(std::move(effect));
        if (state.spawnError) return std::unexpected(*state.spawnError);
        while (state.processes.contains(state.nextSpawnedPID)) ++state.nextSpawnedPID;
        // The search above also steps over entries of dead processes, so a spawn never overwrites
        // one. With 500 and 501 in the table and the counter at 500, the helper gets 502 and the
        // counter is left at 503.
        const auto pid = state.nextSpawnedPID++;
        state.processes[pid] = SimProcess{sim::issueStartTime(state, wallClock), true};
        return pid;
    });
}

}  // namespace corvane
