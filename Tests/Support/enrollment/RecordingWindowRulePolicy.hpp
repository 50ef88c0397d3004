/*
 * Keeps the scripted answers and the log of questions in one locked state, so a test may script
 * and read while other threads ask. Asking for a decision appends its arguments to the log and
 * returns the current scripted decision, whatever the arguments are; asking for the excluded
 * window ids is not logged.
 */
#pragma once

// A window-rule policy that answers what a test scripts and records every
// question it was asked.

#include "CorvaneCore/system/WindowRulePolicy.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <utility>
#include <vector>

namespace corvane::testing {

class RecordingWindowRulePolicy final : public WindowRulePolicy {
public:
    struct Question {
        std::optional<NativeWindowIdentity> identity;
        std::string bundleIdentifier;
        std::optional<std::string> title;
        std::optional<std::string> desktopID;
        std::optional<std::string> fallbackIdentity;
        double now = 0;
        // Equality covers now as well, compared exactly, so an expected question must carry the
        // very time the caller passed.
        friend bool operator==(const Question&, const Question&) = default;
    };

    // Holds for each later question until the next call; questions already logged are kept.
    void answer(Decision decision) {
        state_.withLock([&](State& state) { state.decision = decision; });
    }
    void setExcludedWindowIDs(std::set<std::int64_t> windowIDs) {
        state_.withLock([&](State& state) { state.excludedWindowIDs = std::move(windowIDs); });
    }
    std::vector<Question> questions() const {
        return state_.withLock([](const State& state) { return state.questions; });
    }

    Decision decision(const std::optional<NativeWindowIdentity>& identity, const std::string& bundleIdentifier,
                      const std::optional<std::string>& title, const std::optional<std::string>& desktopID,
                      const std::optional<std::string>& fallbackIdentity, double now) override {
        return state_.withLock([&](State& state) {
            // Logging and answering share one lock, so the log's order is the order in which the
            // answers were given.
            state.questions.push_back({identity, bundleIdentifier, title, desktopID, fallbackIdentity, now});
            return state.decision;
        });
    }

    std::set<std::int64_t> excludedWindowIDs() override {
        return state_.withLock([](const State& state) { return state.excludedWindowIDs; });
    }

private:
    struct State {
        Decision decision = Decision::manage;
        std::set<std::int64_t> excludedWindowIDs;
        std::vector<Question> questions;
    };
    StateLocked<State> state_{{}, "recording-window-rule-policy"};
};

}  // namespace corvane::testing
