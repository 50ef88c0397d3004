#include "CorvanePlatform/x11/X11EventBarriers.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace corvane {

void X11EventBarriers::afterEarlierEvents(std::function<void()> passed) {
    const auto number = state_.withLock([&](State& state) -> std::optional<std::uint32_t> {
        if (state.ended) return std::nullopt;
        const auto next = state.next++;
        state.waiting.emplace(next, std::move(passed));
        return next;
    });
    if (!number) return passed();
    // A connection that broke meanwhile ends the event thread, which passes it then.
    connection_.postBarrierMessage(*number);
}

bool X11EventBarriers::passIfBarrier(const xcb_generic_event_t& event) {
    const auto number = connection_.barrierNumber(event);
    if (!number) return false;
    std::vector<std::function<void()>> passed;
    state_.withLock([&](State& state) {
        while (!state.waiting.empty() && state.waiting.begin()->first <= *number) {
            passed.push_back(std::move(state.waiting.begin()->second));
            state.waiting.erase(state.waiting.begin());
        }
    });
    for (auto& call : passed) call();
    return true;
}

void X11EventBarriers::endEvents() {
    auto waiting = state_.withLock([](State& state) {
        state.ended = true;
        return std::exchange(state.waiting, {});
    });
    for (auto& [number, passed] : waiting) passed();
}

}  // namespace corvane
