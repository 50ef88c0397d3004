/*
 * Each callback appends the identity to one locked record and only then reads its answer from a
 * second lock, so the two locks are never held together. Entry and commit keep apart both what was
 * asked and what is answered. Until a test calls `setAnswers`, both callbacks answer with the
 * ordinary disposition.
 */
#pragma once

// A window-closure focus whose answer to a focused-window callback the test
// sets, separately for the report's entry and for the commit, recording
// every callback identity it was asked about.

#include <optional>
#include <vector>

#include "CorvaneCore/focus/WindowClosureFocusCallbackHandling.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane::testing {

class ScriptedWindowClosureFocusCallbacks final : public WindowClosureFocusCallbackHandling {
public:
    struct Answers {
        WindowClosureFocusCallbackDisposition atEntry = WindowClosureFocusCallbackDisposition::ordinary();
        WindowClosureFocusCallbackDisposition atCommit = WindowClosureFocusCallbackDisposition::ordinary();
    };
    struct Asked {
        // A callback without an identity adds an empty entry instead of being skipped, so the size
        // equals the number of calls and the order is theirs.
        std::vector<std::optional<NativeWindowIdentity>> atEntry;
        std::vector<std::optional<NativeWindowIdentity>> atCommit;
    };

    // Replaces both answers together: with only `atEntry` filled in, `atCommit` goes back to
    // ordinary instead of keeping its earlier value.
    void setAnswers(Answers answers) {
        answers_.withLock([&](Answers& current) { current = answers; });
    }
    Asked asked() const { return asked_.snapshot(); }

    WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallback(const std::optional<NativeWindowIdentity>& identity,
                                                                           const std::optional<ProcessInstanceIdentity>&, double) override {
        asked_.withLock([&](Asked& asked) { asked.atEntry.push_back(identity); });
        return answers_.withLock([](const Answers& answers) { return answers.atEntry; });
    }
    WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallbackForCommit(const std::optional<NativeWindowIdentity>& identity,
                                                                                   const std::optional<ProcessInstanceIdentity>&, double,
                                                                                   const DesktopProfile&) override {
        // Recorded before the answer is read, and apart from entry, so a test can tell which of
        // the two was consulted.
        asked_.withLock([&](Asked& asked) { asked.atCommit.push_back(identity); });
        return answers_.withLock([](const Answers& answers) { return answers.atCommit; });
    }

private:
    StateLocked<Answers> answers_{{}, "scripted-closure-callbacks"};
    mutable StateLocked<Asked> asked_{{}, "scripted-closure-callbacks-asked"};
};

}  // namespace corvane::testing
