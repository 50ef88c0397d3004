/*
 * Answers three yes-or-no target checks from stored values and logs each check before it answers.
 * Answers and log sit behind separate locks, so a test can change or read them while other threads
 * run the checks.
 */
#pragma once

// The presentation side's target checks with answers a test sets; every
// call is recorded by name.

#include <string>
#include <vector>

#include "CorvaneCore/focus/VisibleTargetPresentationChecks.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane::testing {

class FakeVisibleTargetPresentationChecks final : public VisibleTargetPresentationChecks {
public:
    // Everything passes by default, so a test names only the check that should fail.
    struct Answers {
        bool targetIsCurrent = true;
        bool ownerIsCurrent = true;
        bool physicalFocusIsCurrent = true;
    };

    void setAnswers(Answers answers) {
        // Replaces all three answers together: passing only ownerIsCurrent = false sets the other
        // two back to true.
        answers_.withLock([&](Answers& current) { current = answers; });
    }
    std::vector<std::string> calls() const { return calls_.snapshot(); }

    bool visibleDesktopTargetIsCurrent(const VisibleDesktopTargetEvidence&) const override {
        record("visibleDesktopTargetIsCurrent");
        // Works on a copy taken under the lock, so a later setAnswers affects the next check, not
        // this one.
        return answers_.snapshot().targetIsCurrent;
    }
    bool visibleTargetPresentationOwnerIsCurrent(const VisibleTargetPresentationAuthority&) const override {
        record("visibleTargetPresentationOwnerIsCurrent");
        return answers_.snapshot().ownerIsCurrent;
    }
    bool physicalVisibleAcceptedFocusIsCurrent(const NativeWindowIdentity&, const VisibleDesktopTargetEvidence&) const override {
        record("physicalVisibleAcceptedFocusIsCurrent");
        return answers_.snapshot().physicalFocusIsCurrent;
    }

private:
    void record(std::string call) const {
        calls_.withLock([&](std::vector<std::string>& calls) { calls.push_back(std::move(call)); });
    }

    StateLocked<Answers> answers_{{}, "fake-presentation-checks"};
    // Mutable because the checks are const yet still have to log.
    mutable StateLocked<std::vector<std::string>> calls_{{}, "fake-presentation-check-calls"};
};

}  // namespace corvane::testing
