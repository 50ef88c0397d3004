#pragma once

// An application "Editor" with the windows "Notes" and "Draft", observed
// through a scripted observer whose listings and confirmations the test
// answers. Time moves only in small steps, so the 3 s watchdog stays quiet
// unless a test lets it fire.

#include "EventSourceTestWorld.hpp"

namespace corvane::testing {

struct ScriptedEditor {
    explicit ScriptedEditor(bool exact = false) {
        world.desktop.app("Editor").window("Notes").window("Draft");
        pid = world.desktop.pid("Editor");
        notes = world.world().element(world.desktop.windowNumber("Notes"));
        draft = world.world().element(world.desktop.windowNumber("Draft"));
        world.makeSource(world.scriptedObservers(), exact).start();
        step();
    }

    ManagedWindowEventSource& source() { return *world.source; }
    ScriptedObserverHandle& handle() { return *world.scripted.at(pid); }
    void step() { world.runtime.runUntilIdle(0.001); }

    WindowCandidateRoutingHint hint(const AXElement& element) { return world.makeResolver().resolve(element, pid, world.instance(pid)); }
    NativeWindowIdentity identity(const AXElement& element) { return hint(element).nativeIdentity().value(); }

    // Answers the pending listing and the confirmation it leads to.
    void answerListing(std::optional<std::vector<AXElement>> windows, std::unordered_set<NativeWindowIdentity> gone = {}) {
        handle().answerListing(std::move(windows));
        step();
        if (!handle().pendingConfirmations.empty()) {
            handle().answerConfirmation(std::move(gone));
            step();
        }
    }

    EventSourceWorld world;
    ProcessID pid = 0;
    AXElement notes;
    AXElement draft;
};

}  // namespace corvane::testing
