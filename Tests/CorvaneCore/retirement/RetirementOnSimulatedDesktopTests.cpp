/*
 * Runs the production removal verification against a simulated desktop instead of hand-written
 * answers. The fixture builds the desktop, takes its platform services and wires them into the
 * detached-backing verifier and the verification. One test removes windows in two ways and expects
 * their identities to be confirmed, while a shown window is refused. The other spoils the window
 * list in one way at a time and expects no IDs at all, because a list that is wrong in one place
 * cannot prove a window's absence.
 */
#include "CorvaneCore/retirement/WindowRemovalVerification.hpp"
#include "CorvaneCore/system/AXPrivateWindowIdentity.hpp"
#include "CorvaneCore/system/DetachedWindowBackingVerifier.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/SimDesktopBuilder.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// TextEdit shows "Notes" and "Draft" on Desktop 1.
class RemovalOnSimulatedDesktopTest : public ::testing::Test {
protected:
    // The steps build on each other: the services come from the finished desktop, the private
    // identity reads through the accessibility service, the backing verifier uses both, and the
    // verification takes the verifier.
    RemovalOnSimulatedDesktopTest() {
        desktop.display(Rect(0, 0, 1440, 900), 2).app("TextEdit").window("Notes", Rect(40, 60, 600, 500), 1).window("Draft", Rect(80, 90, 600, 500), 1);
        services = desktop.services();
        privateIdentity.emplace(*services.accessibility);
        backingVerifier = std::make_shared<DetachedWindowBackingVerifier>(
            DetachedWindowBackingVerifier::Services{runtime.clock(), *services.processServices, *services.applications, *services.accessibility,
                                                    *services.windowServer, *services.spaceFramework},
            *privateIdentity, true);
        verification = WindowRemovalVerification::production(runtime, *services.accessibility, *services.windowServer, backingVerifier);
    }

    SimDesktop& world() { return *desktop.world(); }

    // Pairs the window's element with its process instance and number. The process identity is
    // dereferenced unchecked, so TextEdit must be running when this is called.
    ObservedWindowRemovalCandidate candidate(const std::string& title) {
        const WindowNumber number = desktop.windowNumber(title);
        const ProcessID pid = desktop.pid("TextEdit");
        const auto process = ProcessInstanceIdentity::current(pid, *services.processServices);
        return {world().element(number), {*process, number}};
    }

    bool confirms(const std::string& title) {
        const auto removal = candidate(title);
        return verification->confirm({removal}).contains(removal.identity);
    }

    // The order of these members matters: the desktop is constructed from the runtime, and
    // destruction in reverse releases the verification and the verifier before the desktop and
    // runtime they work with.
    DeterministicRuntime runtime{deterministicTestOptions()};
    SimDesktopBuilder desktop{runtime};
    PlatformServices services;
    std::optional<AXPrivateWindowIdentity> privateIdentity;
    std::shared_ptr<DetachedWindowBackingVerifier> backingVerifier;
    std::shared_ptr<WindowRemovalVerification> verification;
};

TEST_F(RemovalOnSimulatedDesktopTest, AClosedWindowOrADetachedBackingConfirmsAndAShownWindowNeverDoes) {
    const double start = runtime.uptime();
    EXPECT_FALSE(confirms("Draft"));
    EXPECT_EQ(runtime.uptime(), start) << "an element that answers ends the check at once";

    // Notes is not closed here; losing its backing is enough for the verification to confirm it as
    // removed.
    world().detachWindowBacking(desktop.windowNumber("Notes"));
    EXPECT_TRUE(confirms("Notes"));

    // The candidate is taken while Draft is still shown, so it holds the element and identity from
    // before the close, as an observer would.
    const auto draft = candidate("Draft");
    world().closeWindow(desktop.windowNumber("Draft"));
    EXPECT_TRUE(verification->confirm({draft}).contains(draft.identity));
}

TEST_F(RemovalOnSimulatedDesktopTest, TheWindowListIsTrustedWholeOrNotAtAll) {
    const auto notes = static_cast<std::int64_t>(desktop.windowNumber("Notes"));
    const auto draft = static_cast<std::int64_t>(desktop.windowNumber("Draft"));
    // The untouched list gives exactly the two windows, so the failures below come from the
    // spoiled lists and not from a reader that finds nothing.
    EXPECT_EQ(WindowRemovalVerification::allWindowIDs(*services.windowServer), (WindowRemovalVerification::WindowIDs{notes, draft}));

    const std::vector<std::pair<const char*, std::function<void(SimDesktop&)>>> untrustworthy{
        {"no answer", [](SimDesktop& world) { world.configure([](SimDesktopState& state) { state.windowListUnanswered = true; }); }},
        {"not a list", [](SimDesktop& world) { world.configure([](SimDesktopState& state) { state.windowListReplacement = PlistValue::map({}); }); }},
        {"an empty list", [](SimDesktop& world) { world.configure([](SimDesktopState& state) { state.windowListReplacement = PlistValue::list({}); }); }},
        {"a row that is not a map",
         [](SimDesktop& world) { world.configure([](SimDesktopState& state) { state.windowListReplacement = PlistValue::list({PlistValue(5)}); }); }},
        {"a row numbered 0",
         [](SimDesktop& world) {
             // Row 7 is well formed, yet the 0 beside it discards the whole list; the result is
             // not a set holding just 7.
             world.configure([](SimDesktopState& state) {
                 state.windowListReplacement = PlistValue::list({PlistValue::map({{"kCGWindowNumber", 7}}), PlistValue::map({{"kCGWindowNumber", 0}})});
             });
         }},
        {"one malformed row", [draft](SimDesktop& world) {
             // The number comes from the fixture's desktop but is used on the case's own. That
             // relies on both numbering alike, so the case opens the same two windows in the same
             // order.
             world.configureWindow(static_cast<WindowNumber>(draft), [](SimWindow& window) { window.malformedListRow = true; });
         }},
    };
    for (const auto& [name, arrange] : untrustworthy) {
        // A new runtime and desktop for each case keep one fault from reaching the next.
        DeterministicRuntime caseRuntime(deterministicTestOptions());
        SimDesktopBuilder caseDesktop{caseRuntime};
        caseDesktop.display(Rect(0, 0, 1440, 900), 1).app("TextEdit").window("Notes", Rect(40, 60, 600, 500), 1).window("Draft", Rect(80, 90, 600, 500), 1);
        arrange(*caseDesktop.world());
        auto caseServices = caseDesktop.services();
        // No value at all is expected, which differs from an empty set: an empty set would say
        // that the windows are gone.
        EXPECT_FALSE(WindowRemovalVerification::allWindowIDs(*caseServices.windowServer)) << name;
    }
}

}  // namespace
}  // namespace corvane
