/*
 * Checks which window the controller reports as focused and which known windows a search may still
 * offer. Focus queries ask for the whole system, for one application, or for one application with
 * records the caller already holds, and they fail with a WindowError. The search takes a list of
 * records and keeps, in the given order, those that the window server still knows for the same
 * process instance; on request it also probes each window's accessibility element. The tests
 * change the desktop, inject faults or advance the clock between building the records and asking.
 */
#include "ControllerTestWorld.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/DesktopWindowSearchError.hpp"
#include "CorvaneCore/system/SystemTestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include "CorvaneCore/system/AccessibilityWindowController.hpp"

namespace corvane {
namespace {

using testing::ControllerWorld;
using Windows = std::vector<std::shared_ptr<ManagedWindow>>;

// Turns the thrown error into a value that can be compared. An exception of any other type is not
// caught here and fails the calling test.
WindowError::Case errorOf(const std::function<void()>& query) {
    try {
        query();
    } catch (const WindowError& error) {
        return error.error();
    }
    // This records a failure but does not leave the function, so a value must still be returned.
    // The one below is a case that no test here expects.
    ADD_FAILURE() << "no WindowError was thrown";
    return WindowError::FocusNotConfirmed{};
}

const WindowError::Case kNoFocusedWindow = WindowError::NoFocusedWindow{};

// Safari (front, two windows, "News" focused) and Notes (one window).
struct QueryWorld : ControllerWorld {
    QueryWorld() {
        // News is added last and is the window that has focus; the tests that expect it rely on
        // this order.
        desktop.app("Safari").window("Start", {0, 30, 700, 500}).window("News", {720, 30, 700, 500});
        desktop.app("Notes").window("Shopping", {100, 300, 600, 400});
        desktop.frontmost("Safari");
    }
    ProcessID safari() const { return desktop.pid("Safari"); }
    ProcessID notes() const { return desktop.pid("Notes"); }
    WindowNumber window(const std::string& title) const { return desktop.windowNumber(title); }
    // Only the focus is taken away. The windows stay open, which is the state the fallback to a
    // single window is about.
    void clearFocusedWindow(ProcessID pid) {
        world().configureApplication(pid, [](SimApplication& app) { app.focusedWindow.reset(); });
    }
};

TEST(FocusedWindow, IsTheFocusedWindowOfTheFrontmostApplication) {
    QueryWorld world;
    auto& controller = world.makeController();

    const auto focused = controller.focusedWindow();

    // The query builds its own record, so the test compares the element and not a pointer.
    EXPECT_EQ(focused->element(), world.world().element(world.window("News")));
    EXPECT_EQ(focused->pid(), world.safari());
    EXPECT_EQ(focused->title(), "News");
}

TEST(FocusedWindow, OurOwnApplicationInFrontHasNoFocusedWindowAndCostsNoAccessibilityCall) {
    QueryWorld world;
    const ProcessID own = world.world().launchApplication({.pid = 500, .name = "Corvane", .activationPolicy = ActivationPolicy::accessory});
    world.world().openWindow({.pid = own, .title = "Settings"});
    // Our application is in front and has a window, so the refusal can only come from its being
    // our own.
    world.world().activateApplication(own);
    auto& controller = world.makeController();
    // Building the controller may itself make accessibility calls, so counting starts here.
    world.accessibility->resetCounts();

    EXPECT_EQ(errorOf([&] { controller.focusedWindow(); }), kNoFocusedWindow);
    // Checked before the second query, so the zero speaks for the system-wide query only.
    EXPECT_EQ(world.accessibility->callCount(), 0);
    EXPECT_EQ(errorOf([&] { controller.focusedWindow(own); }), kNoFocusedWindow);
}

TEST(FocusedWindow, EveryQueryNeedsTheAccessibilityPermission) {
    QueryWorld world;
    auto& controller = world.makeController();
    // Withdrawn after the controller was built, so each query has to look at the permission anew
    // and not rely on what held at the start.
    world.world().setTrusted(false);
    const WindowError::Case notTrusted = WindowError::AccessibilityNotTrusted{};

    EXPECT_EQ(errorOf([&] { controller.focusedWindow(); }), notTrusted);
    EXPECT_EQ(errorOf([&] { controller.focusedWindow(world.notes()); }), notTrusted);
    // Even with no records to compare, the missing permission is reported first.
    EXPECT_EQ(errorOf([&] { controller.focusedWindow(world.notes(), {}); }), notTrusted);
}

TEST(FocusedWindow, WithoutAFocusedWindowOnlyTheSystemWideQueryFallsBackToTheOnlyManageableWindow) {
    struct Case {
        std::string name;
        std::function<void(QueryWorld&)> setUp;
        std::optional<std::string> expected;
    };
    // An empty `expected` means that the query must throw. The fallback needs exactly one
    // manageable window: a dialog does not count, so turning Start into one leaves News, while two
    // ordinary windows leave no clear choice.
    const std::vector<Case> cases{
        {"one manageable window", [](QueryWorld& world) { world.world().closeWindow(world.window("Start")); }, "News"},
        {"one manageable window beside a dialog",
         [](QueryWorld& world) { world.world().setWindowSubrole(world.window("Start"), "AXDialog"); }, "News"},
        {"two manageable windows", [](QueryWorld&) {}, std::nullopt},
        {"no window at all",
         [](QueryWorld& world) {
             world.world().closeWindow(world.window("Start"));
             world.world().closeWindow(world.window("News"));
         },
         std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QueryWorld world;
        testCase.setUp(world);
        // Comes after the case's own changes, since closing a window could give the focus to
        // another one.
        world.clearFocusedWindow(world.safari());
        auto& controller = world.makeController();

        if (testCase.expected) {
            EXPECT_EQ(controller.focusedWindow()->element(), world.world().element(world.window(*testCase.expected)));
        } else {
            EXPECT_EQ(errorOf([&] { controller.focusedWindow(); }), kNoFocusedWindow);
        }
        // The query for one application never falls back, not even in the cases where News is the
        // only candidate.
        EXPECT_EQ(errorOf([&] { controller.focusedWindow(world.safari()); }), kNoFocusedWindow);
    }
}

TEST(FocusedWindow, OfOneApplicationAsksThatApplicationWhateverIsInFront) {
    QueryWorld world;
    auto& controller = world.makeController();

    // Safari is in front, yet the answer comes from Notes, the application that was asked for.
    EXPECT_EQ(controller.focusedWindow(world.notes())->element(), world.world().element(world.window("Shopping")));
    // Zero and negative pids name no application; they give the ordinary "no focused window" and
    // not an error of their own.
    EXPECT_EQ(errorOf([&] { controller.focusedWindow(0); }), kNoFocusedWindow);
    EXPECT_EQ(errorOf([&] { controller.focusedWindow(-1); }), kNoFocusedWindow);
}

TEST(FocusedWindowAmong, ReturnsTheTrackedRecordOnlyForTheSameProcessInstance) {
    QueryWorld world;
    auto& controller = world.makeController();
    const ProcessID notes = world.notes();
    const AXElement focusedElement = world.world().element(world.window("Shopping"));
    const auto tracked = controller.focusedWindow(notes);
    // Same element and same pid, but another launch date: a record left over from an earlier
    // process that had this pid.
    const auto relaunchedBefore = ManagedWindow::make({.element = focusedElement,
                                                       .appElement = AXElement::application(notes),
                                                       .pid = notes,
                                                       .processLaunchDate = Date{1},
                                                       .trackingID = testing::trackingIDNumber(1)});
    // Without a launch date the process instance cannot be confirmed, so the record must not count
    // as a match although element and pid agree.
    const auto withoutLaunchDate = ManagedWindow::make(
        {.element = focusedElement, .appElement = AXElement::application(notes), .pid = notes, .trackingID = testing::trackingIDNumber(2)});
    const auto otherWindow = controller.focusedWindow(world.safari());

    // The right record stands last, so the query has to pass over three near misses. It returns
    // the very same object, which lets the caller keep its tracking ID.
    EXPECT_EQ(controller.focusedWindow(notes, {otherWindow, relaunchedBefore, withoutLaunchDate, tracked}), tracked);

    // With the matching record left out, a new one is made for the same element and process
    // instance; a near miss is not reused.
    const auto fresh = controller.focusedWindow(notes, {otherWindow, relaunchedBefore, withoutLaunchDate});
    EXPECT_NE(fresh, relaunchedBefore);
    EXPECT_NE(fresh, withoutLaunchDate);
    EXPECT_EQ(fresh->element(), focusedElement);
    EXPECT_EQ(fresh->processInstanceIdentity(), tracked->processInstanceIdentity());
}

// --- Window search ---------------------------------------------------------------

TEST(WindowSearch, ReadsTheWindowServerAtMostOncePerQuarterSecond) {
    QueryWorld world;
    auto& controller = world.makeController();
    const Windows windows{controller.focusedWindow(world.notes())};

    controller.existingWindowsForSearch(windows, false);
    // 0.2 s is within the quarter second, so the next search uses the list already read and the
    // count stays at 1.
    world.runtime.advance(0.2);
    controller.existingWindowsForSearch(windows, false);
    EXPECT_EQ(world.windowServer->completeListRequests(), 1);

    // Now 0.3 s have passed since the first read, so the list is read again. Had the search at 0.2
    // s renewed its age, it would be only 0.1 s old and the count would still be 1.
    world.runtime.advance(0.1);
    controller.existingWindowsForSearch(windows, false);
    EXPECT_EQ(world.windowServer->completeListRequests(), 2);
}

TEST(WindowSearch, AListThatCannotBeReadFailsTheSearchInsteadOfUsingAnOldOne) {
    QueryWorld world;
    auto& controller = world.makeController();
    const Windows windows{controller.focusedWindow(world.notes())};
    // Leaves a list from a successful read behind, so that there is an old one the next search
    // could wrongly fall back on.
    EXPECT_EQ(controller.existingWindowsForSearch(windows, false), windows);

    world.world().configure([](SimDesktopState& state) { state.windowListUnanswered = true; });
    // Moves past the quarter second. Any sooner, the search could answer from the stored list and
    // never notice that the server is silent.
    world.runtime.advance(0.3);

    EXPECT_THROW(controller.existingWindowsForSearch(windows, false), DesktopWindowSearchError);
}

TEST(WindowSearch, KeepsWindowsTheWindowServerStillKnowsForTheSameProcessInstance) {
    QueryWorld world;
    const WindowNumber minimised = world.world().openWindow({.pid = world.notes(), .title = "Minimised"});
    const WindowNumber elsewhere = world.world().openWindow({.pid = world.notes(), .title = "Elsewhere", .spaces = {world.desktop.desktop(2)}});
    const WindowNumber closed = world.world().openWindow({.pid = world.notes(), .title = "Closed"});
    // The records are taken while all windows are still open; the minimising, closing and quitting
    // below then make some of them stale.
    const auto minimisedRecord = world.record(minimised);
    const auto elsewhereRecord = world.record(elsewhere);
    const auto closedRecord = world.record(closed);
    const auto shopping = world.record(world.window("Shopping"));
    const auto news = world.record(world.window("News"));
    // This record is given no window number, so nothing ties it to an entry in the server's list.
    const auto unbound = testing::makeWindow({.pid = world.notes()});
    world.world().setWindowMinimized(minimised, true);
    world.world().closeWindow(closed);

    // Safari quits and comes back under the same pid: its old records name a
    // process instance that is gone, even where the window numbers match.
    const ProcessID safari = world.safari();
    world.world().quitApplication(safari);
    world.world().launchApplication({.pid = safari, .bundleIdentifier = "com.example.safari", .name = "Safari"});
    const WindowNumber reopened = world.world().openWindow({.pid = safari, .title = "Start again"});
    // Combines the number of the reopened window with the old launch date. The number is in the
    // list, so only the comparison of process instances can rule this record out.
    const auto oldInstanceAtListedNumber = ManagedWindow::make({.element = news->element(),
                                                                .appElement = news->appElement(),
                                                                .pid = safari,
                                                                .windowID = reopened,
                                                                .processLaunchDate = news->processLaunchDate(),
                                                                .trackingID = testing::trackingIDNumber(9)});

    // Records to keep and records to drop alternate, so the comparison below also shows that the
    // order of the input is preserved.
    const Windows windows{news, minimisedRecord, unbound, elsewhereRecord, oldInstanceAtListedNumber, closedRecord, shopping};
    EXPECT_EQ(world.controller->existingWindowsForSearch(windows, false), (Windows{minimisedRecord, elsewhereRecord, shopping}));
}

TEST(WindowSearch, AnAccessibilityCheckDropsOnlyWindowsWhoseElementIsGone) {
    struct Case {
        std::string name;
        std::function<void(QueryWorld&, WindowNumber)> change;
        bool keptWithCheck;
    };
    // Only an answer that the element is invalid proves a window gone. A timeout may just mean a
    // busy application, so such windows are kept.
    const std::vector<Case> cases{
        {"an answering window", [](QueryWorld&, WindowNumber) {}, true},
        {"an element gone while the server keeps the window",
         [](QueryWorld& world, WindowNumber window) { world.world().detachWindowBacking(window); }, false},
        {"an application that times out on its pid",
         [](QueryWorld& world, WindowNumber window) { world.world().injectWindowFault(window, {.call = AXCall::pid, .timesOut = true}); },
         true},
        {"an application that times out on the role",
         [](QueryWorld& world, WindowNumber window) {
             world.world().injectWindowFault(window, {.call = AXCall::read, .name = "AXRole", .timesOut = true});
         },
         true},
        {"an element answering for another process is not read further",
         [](QueryWorld& world, WindowNumber window) {
             // The pid differs from the one in the record, and the check must stop there. If it
             // went on to the role, the fault injected next would make it drop the window.
             world.world().configureWindow(window, [](SimWindow& simWindow) { simWindow.reportedPID = 4242; });
             world.world().injectWindowFault(window, {.call = AXCall::read, .name = "AXRole", .error = AXError::invalidUIElement});
         },
         true},
        {"a role read that finds the element gone",
         [](QueryWorld& world, WindowNumber window) {
             world.world().injectWindowFault(window, {.call = AXCall::read, .name = "AXRole", .error = AXError::invalidUIElement});
         },
         false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QueryWorld world;
        const WindowNumber window = world.window("Shopping");
        // Recorded before the change, so the record describes the window as it was when everything
        // still answered.
        const Windows windows{world.record(window)};
        testCase.change(world, window);

        // The server lists the window in every case, so any difference in the next result comes
        // from the accessibility check alone.
        EXPECT_EQ(world.controller->existingWindowsForSearch(windows, false), windows) << "without the check";
        EXPECT_EQ(world.controller->existingWindowsForSearch(windows, true), testCase.keptWithCheck ? windows : Windows{});
    }
}

}  // namespace
}  // namespace corvane
