/*
 * Plays back scripted frame addresses and symbols and logs each capture request. All of it sits in
 * one locked state, so the setters may be called while another thread is sampling, and results are
 * copied out under the lock.
 */
#include "CorvanePlatform/sim/SimStackSampler.hpp"

#include <algorithm>

namespace corvane {

std::vector<std::uintptr_t> SimStackSampler::captureFrameAddresses(SampledThreadPort thread, std::size_t maximumFrames) {
    return state_.withLock([&](State& state) {
        // Logs the maximum asked for, not the number of frames returned.
        state.captures.push_back(Capture{thread, maximumFrames});
        // Keeps the range below within the script: with three addresses, a maximum of 2 gives the
        // first two and a maximum of 10 gives all three.
        const std::size_t count = std::min(maximumFrames, state.addresses.size());
        return std::vector<std::uintptr_t>(state.addresses.begin(), state.addresses.begin() + static_cast<std::ptrdiff_t>(count));
    });
}

std::optional<StackSymbol> SimStackSampler::symbolicate(std::uintptr_t address) {
    return state_.withLock([&](const State& state) -> std::optional<StackSymbol> {
        auto found = state.symbols.find(address);
        if (found == state.symbols.end()) return std::nullopt;
        return found->second;
    });
}

void SimStackSampler::setFrameAddresses(std::vector<std::uintptr_t> addresses) {
    state_.withLock([&](State& state) { state.addresses = std::move(addresses); });
}

void SimStackSampler::setSymbol(std::uintptr_t address, StackSymbol symbol) {
    state_.withLock([&](State& state) { state.symbols[address] = std::move(symbol); });
}

std::vector<SimStackSampler::Capture> SimStackSampler::captures() const {
    return state_.withLock([](const State& state) { return state.captures; });
}

}  // namespace corvane
