/*
 * Decides whether automatic effects may run by comparing two frame readings of each window, and
 * remembers doubt in two latches: one for disagreeing frames, one for a system layout change. A
 * latched gate opens only after the same agreeing geometry has been seen again once a minimum
 * interval has passed. Leases carry the generation at which they were given, and latching or
 * reopening raises that number, so older leases stop being current. All of this state sits behind
 * one lock.
 */
#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"

#include "CorvaneCore/autotile/AutomaticElapsedTime.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <vector>

namespace corvane {
namespace {

// Stands for a pass without windows; it cannot equal a real signature, which starts with a process
// number.
constexpr const char* kGeometryGateEmptySignature = "system-layout:empty";

// The first occurrence of each (process, window), by process and window:
// what the gate asks of them does not depend on their order, and sorting
// their keys finds the repeats without a set of every window.
std::vector<AutomaticGeometryAuthoritySample> preparedGeometrySamples(const std::vector<AutomaticGeometryAuthoritySample>& samples) {
    // Each key with the position it was taken at, so that the first of a
    // repeated key sorts first.
    std::vector<std::tuple<std::int64_t, std::int64_t, std::size_t>> keys;
    keys.reserve(samples.size());
    for (std::size_t position = 0; position < samples.size(); ++position) {
        keys.emplace_back(samples[position].ownerPID, samples[position].windowID, position);
    }
    // Keys (7,3,0), (5,1,1), (7,3,2) sort to (5,1,1), (7,3,0), (7,3,2); the loop below then drops
    // the last and keeps the samples from positions 1 and 0.
    std::ranges::sort(keys);
    std::vector<AutomaticGeometryAuthoritySample> prepared;
    prepared.reserve(keys.size());
    for (std::size_t index = 0; index < keys.size(); ++index) {
        const auto& [ownerPID, windowID, position] = keys[index];
        // Comparing with the neighbour is enough even if that one was itself skipped, because
        // equal keys stand side by side after the sort.
        if (index > 0 && std::get<0>(keys[index - 1]) == ownerPID && std::get<1>(keys[index - 1]) == windowID) continue;
        prepared.push_back(samples[position]);
    }
    return prepared;
}

// Rounding to whole units lets small jitter pass as the same geometry: 10.2 and 10.4 both give 10,
// though 10.6 gives 11.
std::string geometryFrameSignature(const Rect& frame) {
    const auto rounded = [](double value) { return std::to_string(std::llround(value)); };
    return rounded(frame.minX()) + "," + rounded(frame.minY()) + "," + rounded(frame.width()) + "," + rounded(frame.height());
}

// The prepared samples, by process and window, so that the order they were
// taken in does not count.
std::string geometrySetSignature(const std::vector<AutomaticGeometryAuthoritySample>& samples) {
    std::string signature;
    for (const auto& sample : samples) {
        if (!signature.empty()) signature += "|";
        signature += std::to_string(sample.ownerPID) + ":" + std::to_string(sample.windowID) + ":" + geometryFrameSignature(sample.axFrame) +
                     ":" + geometryFrameSignature(sample.windowServerFrame);
    }
    return signature;
}

}  // namespace

// The samples are prepared and compared before the lock is taken; under it the state is read and
// changed in one step, so callers on other threads never see half a transition.
bool AutomaticGeometryAuthorityGate::permitsAutomaticEffects(const std::vector<AutomaticGeometryAuthoritySample>& samples, double now) {
    const auto prepared = preparedGeometrySamples(samples);
    const auto agrees = [this](const AutomaticGeometryAuthoritySample& sample) {
        const Rect& a = sample.axFrame;
        const Rect& b = sample.windowServerFrame;
        return std::abs(a.minX() - b.minX()) <= frameTolerance_ && std::abs(a.minY() - b.minY()) <= frameTolerance_ &&
               std::abs(a.width() - b.width()) <= frameTolerance_ && std::abs(a.height() - b.height()) <= frameTolerance_;
    };
    // Also true for an empty list, which is why the branches below test for emptiness separately.
    const bool allAgree = std::all_of(prepared.begin(), prepared.end(), agrees);
    return state_.withLock([&](State& state) {
        if (!prepared.empty() && allAgree) {
            // Only a latched gate compares the geometry: it is written out for
            // every window, and most passes find the gate open.
            if (state.ambiguityLatched || state.systemLayoutChangeLatched) return convergenceStep(state, geometrySetSignature(prepared), now);
            return true;
        }
        if (!prepared.empty()) {
            // The generation rises only when the ambiguity begins. Further disagreeing passes
            // leave it alone, so a restricted lease taken while latched stays current through
            // them, but each one discards the progress towards reopening.
            if (!state.ambiguityLatched) ++state.generation;
            state.ambiguityLatched = true;
            state.previousConvergedSignature.reset();
            state.previousConvergedUptime.reset();
            return false;
        }
        // An empty pass can settle a layout change, but it cannot clear an ambiguity: that takes
        // windows whose frames agree.
        if (state.systemLayoutChangeLatched && !state.ambiguityLatched) return convergenceStep(state, kGeometryGateEmptySignature, now);
        return !state.ambiguityLatched && !state.systemLayoutChangeLatched;
    });
}

// Called with the lock held. The signature and its time are set and cleared together, so a
// matching signature guarantees that the time is there to read.
bool AutomaticGeometryAuthorityGate::convergenceStep(State& state, const std::string& signature, double now) const {
    if (state.previousConvergedSignature == signature) {
        // The time of the first sighting is kept while the signature repeats. Seen at 10.0 and
        // again at 10.1 and 10.5, the geometry is measured from 10.0 both times.
        if (automaticIntervalElapsed(*state.previousConvergedUptime, now, minimumConvergenceInterval_)) {
            state.ambiguityLatched = false;
            state.systemLayoutChangeLatched = false;
            // Reopening raises the generation too, which ends the restricted leases handed out
            // while the gate was latched.
            ++state.generation;
            state.previousConvergedSignature.reset();
            state.previousConvergedUptime.reset();
            return true;
        }
        return false;
    }
    // A first or changed signature starts the wait afresh, so at least two passes are needed to
    // reopen.
    state.previousConvergedSignature = signature;
    state.previousConvergedUptime = now;
    return false;
}

std::uint64_t AutomaticGeometryAuthorityGate::systemLayoutGeneration() const {
    return state_.withLock([](const State& state) { return state.systemLayoutGeneration; });
}

std::optional<AutomaticGeometryLease> AutomaticGeometryAuthorityGate::acquireLease(AutomaticGeometryLeaseScope scope) {
    return state_.withLock([&](const State& state) -> std::optional<AutomaticGeometryLease> {
        const bool latched = state.ambiguityLatched || state.systemLayoutChangeLatched;
        // A restricted lease is granted even while latched; any other scope gets nothing until
        // both latches are clear.
        if (scope == AutomaticGeometryLeaseScope::exactIdentityRestricted || !latched) return AutomaticGeometryLease{state.generation, scope};
        return std::nullopt;
    });
}

// Raises the generation on each call, even if the gate is already latched, so every layout change
// ends all earlier leases and restarts convergence.
void AutomaticGeometryAuthorityGate::latchSystemLayoutChange() {
    state_.withLock([](State& state) {
        ++state.generation;
        ++state.systemLayoutGeneration;
        state.systemLayoutChangeLatched = true;
        state.previousConvergedSignature.reset();
        state.previousConvergedUptime.reset();
    });
}

bool AutomaticGeometryAuthorityGate::isCurrent(const AutomaticGeometryLease& lease) const {
    return state_.withLock([&](const State& state) {
        // The generation counts for both scopes; being restricted only spares a lease the latch
        // test below.
        if (state.generation != lease.generation) return false;
        if (lease.scope == AutomaticGeometryLeaseScope::exactIdentityRestricted) return true;
        return !state.ambiguityLatched && !state.systemLayoutChangeLatched;
    });
}

bool AutomaticGeometryAuthorityGate::isLatched() const {
    return state_.withLock([](const State& state) { return state.ambiguityLatched || state.systemLayoutChangeLatched; });
}

}  // namespace corvane
