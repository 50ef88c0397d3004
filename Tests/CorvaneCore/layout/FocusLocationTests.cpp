/*
 * Checks how a window is found in a WorkArea's stack and which front windows are kept when another
 * window takes focus. The first test varies identity fields between the stack entry and the window
 * sought, the second drives the restorer directly with invented orders, and the third goes through
 * the layout manager with real frames and snapshots. Stack position, focused index and the
 * system's focused window are separate inputs, and the cases move them independently.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/focus/FrontWindowRestorer.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/focus/FrontWindowRestorer.hpp"
#include "CorvaneCore/identity/WindowIdentityReconciler.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/WindowFocusRestoration.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;

AppConfiguration focusLocationConfiguration(bool canonical) {
    AppConfiguration configuration;
    configuration.canonicalIdentityEnabled = canonical;
    return configuration;
}

// Another record of the same real window, with the fields the case changes.
std::shared_ptr<ManagedWindow> focusLocationWrapper(const ManagedWindow& window, const Uuid& trackingID, std::optional<Date> launchDate,
                                                    std::optional<std::int64_t> windowID, const AXElement& element) {
    // Process number and application name are copied unchanged, so two wrappers can differ only in
    // element, window number, launch date and tracking id.
    return ManagedWindow::make({.element = element,
                                .pid = window.pid(),
                                .appName = window.appName(),
                                .windowID = windowID,
                                .processLaunchDate = launchDate,
                                .trackingID = trackingID});
}

// Canonical mode refuses a record without a launch date even when the same object is in the stack.
// Plain mode accepts a shared element, or a shared window number if launch dates are present. A
// conflicting launch date defeats a match on all the other fields.
TEST(FocusLocation, WindowsAreMatchedByTheIdentityModeInForce) {
    const Uuid fresh = Uuid::fromString("DDDDDDDD-0000-4000-8000-000000000001").value();
    const struct {
        const char* name;
        bool canonical;
        // Given the tracked window's record, the stack entry and the window to locate.
        std::function<std::pair<std::shared_ptr<ManagedWindow>, std::shared_ptr<ManagedWindow>>(const std::shared_ptr<ManagedWindow>&)> make;
        bool located;
    } cases[] = {
        {"canonical: the tracked record itself", true, [](const auto& w) { return std::pair{w, w}; }, true},
        {"canonical: a record without launch date, even its own object",
         true,
         [&](const auto& w) {
             // One object serves as both entry and target, so pointer equality would find it; the
             // missing launch date must still prevent that.
             const auto undated = focusLocationWrapper(*w, w->trackingID(), std::nullopt, w->windowID(), w->element());
             return std::pair{undated, undated};
         },
         false},
        {"plain: a fresh wrapper with the same element",
         false,
         [&](const auto& w) { return std::pair{w, focusLocationWrapper(*w, fresh, w->processLaunchDate(), std::nullopt, w->element())}; },
         true},
        {"plain: no launch dates, other elements, the same window number",
         false,
         [&](const auto& w) {
             // With different elements and tracking ids, the window number is the remaining link,
             // and without launch dates it does not count.
             return std::pair{focusLocationWrapper(*w, w->trackingID(), std::nullopt, w->windowID(), w->element()),
                              focusLocationWrapper(*w, fresh, std::nullopt, w->windowID(), AXElement{})};
         },
         false},
        {"plain: launch dates present, other elements, the same window number",
         false,
         [&](const auto& w) { return std::pair{w, focusLocationWrapper(*w, fresh, w->processLaunchDate(), w->windowID(), AXElement{})}; },
         true},
        {"plain: the same tracking id of another process instance",
         false,
         [&](const auto& w) {
             // Tracking id, window number and element all agree; the launch date alone marks
             // another process instance.
             return std::pair{w, focusLocationWrapper(*w, w->trackingID(), Date::fromSecondsSince1970(1), w->windowID(), w->element())};
         },
         false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LayoutWorld world(focusLocationConfiguration(testCase.canonical));
        world.layout(testing::halves());
        const auto [entry, located] = testCase.make(world.open("Editor", "Draft"));
        // Notes goes in first so that a hit has to report index 1, which a defaulted index of 0
        // could not imitate.
        world.stack(2, {world.open("Editor", "Notes"), entry});
        const auto location = world.manager->focusLocation().workAreaLocation(*located, *world.profile, {});
        EXPECT_EQ(location.has_value(), testCase.located);
        // An unexpected hit has already failed above, so its position is not checked as well.
        if (location && testCase.located) {
            EXPECT_EQ(location->workAreaID, 2);
            EXPECT_EQ(location->index, 1);
        }
    }
}

// A visible focused window wins whatever its order; otherwise the lowest order wins, and a shared
// lowest gives null. With A at 5 and B and C at 3, showing B and C ties at 3 and yields nothing.
// Once focus is on C and only A and B show, B's 3 beats A's 5.
TEST(FocusLocation, TheFrontToPreserveIsTheVisibleFocusedWindowElseAClearFront) {
    LayoutWorld world;
    world.layout(testing::halves());
    const auto a = world.open("Editor", "A"), b = world.open("Editor", "B"), c = world.open("Editor", "C");
    const std::map<const ManagedWindow*, std::int64_t> orders{{a.get(), 5}, {b.get(), 3}, {c.get(), 3}};
    const FrontWindowRestorer::Resolve resolve = [&](const std::shared_ptr<ManagedWindow>& window) -> std::optional<VisibleSnapshotResolution> {
        VisibleSnapshotResolution row;
        // Only the order is filled in. A window missing from the table would make at() throw
        // rather than pass as unresolved.
        row.snapshot.order = orders.at(window.get());
        return row;
    };
    const FrontWindowRestorer restorer;
    // Windows and focused index are read anew on each call, so a later restack takes effect
    // without rebuilding the lambda.
    const auto front = [&](const std::vector<int>& visible) {
        return restorer.frontToPreserve(world.workArea(1)->windows(), world.workArea(1)->focusedIndex(), visible, resolve);
    };
    world.stack(1, {a, b, c}, 0);
    EXPECT_EQ(front({0, 1, 2}), a) << "the focused window, though another is in front";
    EXPECT_EQ(front({1, 2}), nullptr) << "a tie for the front";
    EXPECT_EQ(front({0, 1}), a);
    world.stack(1, {a, b, c}, 2);
    EXPECT_EQ(front({0, 1}), b) << "the visible window furthest in front";
    EXPECT_EQ(front({}), nullptr);
}

TEST(FocusLocation, AnExactUntrackedFocusedWindowInAWorkAreaWithholdsItsFront) {
    LayoutWorld world;
    world.layout(testing::halves());
    // Frames come from the applier so that the windows opened below sit exactly where their
    // WorkAreas place them.
    const Rect left = world.applier().accessibilityFrameForWorkArea(*world.workArea(1), world.displayIdentifier);
    const Rect right = world.applier().accessibilityFrameForWorkArea(*world.workArea(2), world.displayIdentifier);
    const auto focusing = world.open("Editor", "Draft", left);
    const auto behind = world.open("Mail", "Inbox", right);
    const auto covering = world.open("Mail", "Outbox", right);
    // Stray has WorkArea 2's frame but is never stacked, so it occupies the area without being one
    // of its windows.
    world.open("Terminal", "Stray", right);
    world.stack(1, {focusing});
    world.stack(2, {behind, covering}, 0);
    // The same snapshots serve all three calls, so the change in the second result comes from
    // moving the system focus, not from new window data.
    const auto snapshots = world.applier().snapshots();

    EXPECT_EQ(world.manager->focusLocation().frontWindowsToPreserve(focusing, *world.profile, snapshots, WindowFocusRestoration::desktopVisit, false),
              LayoutManager::Windows{behind})
        << "the WorkArea's focused window is covered by its other window";
    world.world().focusWindow(world.windowNumbers.at("Stray"));
    EXPECT_TRUE(world.manager->focusLocation().frontWindowsToPreserve(focusing, *world.profile, snapshots, WindowFocusRestoration::desktopVisit, false).empty());
    // Exactly one line also proves that the first call, made before Stray had focus, withheld
    // nothing.
    EXPECT_EQ(world.traces("focus.front-preservation.withheld"),
              std::vector<std::string>{"event=focus.front-preservation.withheld reason=exact-untracked-focused-window workArea=2"});
    // WorkArea 2 holds only Mail windows, while the window taking focus belongs to Editor.
    EXPECT_TRUE(world.manager->focusLocation().frontWindowsToPreserve(focusing, *world.profile, snapshots, WindowFocusRestoration::onApplicationActivation, false)
                    .empty())
        << "on application activation only WorkAreas showing the application count";
}

}  // namespace
}  // namespace corvane
