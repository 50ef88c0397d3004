/*
 * Checks when an activated application makes the palette close. The dismissal notes the request
 * revision as the palette is shown, and compares it when an application is activated. It closes
 * the palette only if the revision has moved since, the palette is still visible and the activated
 * process is not its own.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "CorvaneCore/palette/CommandPaletteExternalActivationDismissal.hpp"

namespace corvane::testing {
namespace {

constexpr ProcessID kOwnProcess = 10;
constexpr ProcessID kTerminal = 20;

// The palette comes up, then another program is activated, with or without
// a client's request since.
struct ActivationCase {
    const char* name;
    bool shown;
    bool stillVisible;
    bool requestedSinceShown;
    ProcessID activated;
    bool closes;
};

TEST(CommandPaletteExternalActivationDismissal, ClosesThePaletteOnlyForAnotherClientsRequestWhileItIsUp) {
    // The first row meets every condition, and each later row breaks exactly one of them, so a
    // failing row points at the condition that was lost.
    const ActivationCase cases[] = {
        {"a pager's request for a terminal", true, true, true, kTerminal, true},
        {"the window manager's own pick", true, true, false, kTerminal, false},
        {"a request after the palette went", true, false, true, kTerminal, false},
        {"this program activated", true, true, true, kOwnProcess, false},
        {"never shown", false, true, true, kTerminal, false},
    };
    for (const ActivationCase& each : cases) {
        SCOPED_TRACE(each.name);
        std::uint64_t revision = 4;
        int closed = 0;
        // The handlers capture locals by reference, so the dismissal sees the revision raised
        // after it was built.
        CommandPaletteExternalActivationDismissal dismissal({.ownProcess = kOwnProcess,
                                                             .requestedActivationRevision = [&] { return revision; },
                                                             .paletteIsVisible = [&] { return each.stillVisible; },
                                                             .closePalette = [&] { ++closed; }});
        // Showing must come before the increment: it records revision 4, and the request then
        // makes it 5.
        if (each.shown) dismissal.notePaletteShown();
        if (each.requestedSinceShown) ++revision;
        dismissal.noteApplicationActivated(each.activated);
        EXPECT_EQ(closed, each.closes ? 1 : 0);
    }
}

// A request before the palette came up is no reason to close it.
TEST(CommandPaletteExternalActivationDismissal, ARequestBeforeThePaletteCameUpLeavesItUp) {
    std::uint64_t revision = 4;
    int closed = 0;
    CommandPaletteExternalActivationDismissal dismissal({.ownProcess = kOwnProcess,
                                                         .requestedActivationRevision = [&] { return revision; },
                                                         .paletteIsVisible = [] { return true; },
                                                         .closePalette = [&] { ++closed; }});
    dismissal.notePaletteShown();
    ++revision;
    dismissal.noteApplicationActivated(kTerminal);
    // Showing again records revision 5, so the second activation finds no newer request and the
    // count stays at 1.
    dismissal.notePaletteShown();
    dismissal.noteApplicationActivated(kTerminal);
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace corvane::testing
