/*
 * Runs the controller's capture of visible windows against a small simulated desktop. A test
 * disturbs the world, takes the rows from the window server, hands them to visibleWindows and
 * checks which records come back, in what order, and bound to which number on what evidence.
 * Several tests run once with canonical identity and once with the legacy matching, each time in a
 * new world. The later ones count accessibility reads to tell when a process is rebuilt from what
 * the controller remembers; for them the counters have to be reset after the first capture and
 * before the one under test.
 */
#include "ControllerTestWorld.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/SystemTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/ControllerAdjustment.hpp"

namespace corvane {
namespace {

using testing::ControllerWorld;
using Windows = std::vector<std::shared_ptr<ManagedWindow>>;
using Evidence = CGWindowBindingEvidence;

// Mail with two windows and Notes with one, each on its own frame.
struct CaptureWorld : ControllerWorld {
    // Inbox ends at x 600 and Drafts starts at 650, so a window that gives no number can still be
    // told apart by its frame.
    explicit CaptureWorld(bool canonical = true) : canonical(canonical) {
        desktop.app("Mail").window("Inbox", {0, 30, 600, 400}).window("Drafts", {650, 30, 600, 400});
        desktop.app("Notes").window("Shopping", {100, 450, 500, 400});
    }

    // The controller is made on first use, so a test can change the world before it exists. Later
    // calls return the same one, together with whatever it remembers from earlier captures, and
    // the reuse tests depend on that.
    AccessibilityWindowController& controller() {
        // This method has the same name as the base's member and hides it, so the member must be
        // named with its class.
        if (!this->ControllerWorld::controller) {
            makeController([this](AccessibilityWindowController::Parameters& parameters) {
                parameters.configuration.canonicalIdentityEnabled = canonical;
            });
        }
        return *this->ControllerWorld::controller;
    }
    // Asks the window server at each call, so moves, openings and closings since the last capture
    // are in the rows.
    std::vector<DebugWindowSnapshot> rows() { return DebugWindows::snapshots(*windowServer); }
    Windows capture(bool includingUnmanaged = false) { return controller().visibleWindows(rows(), includingUnmanaged); }

    WindowNumber window(const std::string& title) const { return desktop.windowNumber(title); }
    // The window answers no "AXWindowNumber", so its record is built unbound.
    void hideWindowNumber(const std::string& title) {
        // Only this one attribute fails. Title and frame still answer, and the controller may
        // match the window by them.
        world().configureWindow(window(title), [](SimWindow& w) { w.attributeOverrides["AXWindowNumber"] = std::unexpected(AXError::noValue); });
    }
    // Shifts the frame that accessibility reports, while the window server's row stays where it
    // is, so the two sources disagree by dx.
    void offsetAccessibilityFrame(const std::string& title, double dx) {
        world().configureWindow(window(title), [dx](SimWindow& w) { w.axOffset.dx = dx; });
    }

    // Gives the first window with the title, or null when there is none. Tests use null to check
    // that a window was left out, and check the count before they dereference the result.
    std::shared_ptr<ManagedWindow> find(const Windows& windows, const std::string& title) const {
        const auto found = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w->title() == title; });
        return found == windows.end() ? nullptr : *found;
    }
    std::vector<std::string> titles(const Windows& windows) const {
        std::vector<std::string> result;
        for (const auto& window : windows) result.push_back(window->title());
        return result;
    }
    std::vector<std::string> traces(const std::string& event) const {
        std::vector<std::string> result;
        // A line counts if it has the event as a field or as a bare word between spaces. The field
        // form compares only the beginning, so an event whose name starts with this text counts
        // too.
        for (const auto& line : systemLog.traceLines()) {
            if (line.find(" event=" + event) != std::string::npos || line.find(" " + event + " ") != std::string::npos) result.push_back(line);
        }
        return result;
    }

    // The controller takes this over when it is first made, so a later change does not reach it.
    bool canonical;
};

// A capture without the permission throws, so that a caller cannot mistake it for a desktop
// without windows. The query for minimized windows answers with an empty list instead.
TEST(VisibleWindowCapture, NeedsTheAccessibilityPermission) {
    CaptureWorld world;
    world.world().setTrusted(false);
    try {
        world.capture();
        // Reached only if the capture returned normally. An exception of another type is not
        // caught here and fails the test as well.
        ADD_FAILURE() << "no error";
    } catch (const WindowError& error) {
        EXPECT_EQ(error.error(), WindowError::Case{WindowError::AccessibilityNotTrusted{}});
    }
    EXPECT_TRUE(world.controller().minimizedWindows(world.desktop.pid("Mail"), {static_cast<std::int64_t>(world.window("Inbox"))}).empty());
}

// The Settings window can be ruled out only by its owner, process 500, and the Dock window only by
// its layer, 20. Both must be dropped from the row alone, before their applications are asked
// anything.
TEST(VisibleWindowCapture, OurOwnRowsAndRowsOutsideLayerZeroCostNoAccessibilityRead) {
    CaptureWorld world;
    const ProcessID own = world.world().launchApplication({.pid = 500, .name = "Corvane", .activationPolicy = ActivationPolicy::accessory});
    world.world().openWindow({.pid = own, .title = "Settings"});
    const ProcessID dock = world.world().launchApplication({.pid = 620, .name = "Dock"});
    world.world().openWindow({.pid = dock, .title = "Dock", .layer = 20});
    auto& controller = world.controller();
    const auto rows = world.rows();
    std::vector<DebugWindowSnapshot> foreign;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(foreign), [&](const auto& row) { return row.ownerPID == own || row.ownerPID == dock; });
    ASSERT_EQ(foreign.size(), 2u);
    // The reset comes after the controller is made and the rows are read, so the count below
    // covers visibleWindows alone.
    world.accessibility->resetCounts();

    // Unmanaged windows are asked for here, so the empty result cannot come from the filter for
    // manageable windows.
    EXPECT_TRUE(controller.visibleWindows(foreign, true).empty());
    EXPECT_EQ(world.accessibility->callCount(), 1);  // the permission check
}

// Inbox and Shopping report their numbers and are bound by them. Drafts reports none and is bound
// by its frame, which no other row shares. Both modes have to reach the same bindings and the same
// evidence.
TEST(VisibleWindowCapture, BindsEachWindowToItsRowInBothModes) {
    for (const bool canonical : {true, false}) {
        SCOPED_TRACE(canonical ? "canonical" : "legacy");
        CaptureWorld world(canonical);
        world.hideWindowNumber("Drafts");
        const auto windows = world.capture();

        // Stops the test if a window is missing, since find would then give null and the next
        // lines dereference it.
        ASSERT_EQ(windows.size(), 3u);
        EXPECT_EQ(world.find(windows, "Inbox")->cgBinding(), (CGWindowBinding{world.window("Inbox"), Evidence::axWindowNumber}));
        EXPECT_EQ(world.find(windows, "Drafts")->cgBinding(), (CGWindowBinding{world.window("Drafts"), Evidence::uniqueFrame}));
        EXPECT_EQ(world.find(windows, "Shopping")->cgBinding(), (CGWindowBinding{world.window("Shopping"), Evidence::axWindowNumber}));
    }
}

// Canonical order follows the tracking ids and not the titles, so only the sorting is checked
// there. The legacy order is fixed: Mail's windows as they were opened, then the one of Notes.
// That a second world repeats the order shows that it does not hang on chance.
TEST(VisibleWindowCapture, CanonicalResultsAreInTrackingIdOrderAndLegacyInProcessOrder) {
    for (const bool canonical : {true, false}) {
        SCOPED_TRACE(canonical ? "canonical" : "legacy");
        CaptureWorld world(canonical);
        const auto windows = world.capture();
        ASSERT_EQ(windows.size(), 3u);
        if (canonical) {
            EXPECT_TRUE(std::is_sorted(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a->trackingID() < b->trackingID(); }));
        } else {
            EXPECT_EQ(world.titles(windows), (std::vector<std::string>{"Inbox", "Drafts", "Shopping"}));
        }
        // The same world captured again gives the same order.
        CaptureWorld again(canonical);
        EXPECT_EQ(world.titles(again.capture()), world.titles(windows));
    }
}

// Drafts still exists, but on a Desktop that is not shown. With no visible row to stand for it,
// both modes drop the record and do not return it unbound.
TEST(VisibleWindowCapture, WindowsWithoutAVisibleRowAreLeftOut) {
    for (const bool canonical : {true, false}) {
        SCOPED_TRACE(canonical ? "canonical" : "legacy");
        CaptureWorld world(canonical);
        world.world().moveWindowToSpaces(world.window("Drafts"), {world.desktop.desktop(2)});
        EXPECT_EQ(world.find(world.capture(), "Drafts"), nullptr);
    }
}

// The sheet is modal, which makes it unmanaged. One controller answers both captures, so the
// shorter first result must not be reused for the second, which asks for more.
TEST(VisibleWindowCapture, UnmanagedWindowsOnlyWhenAskedFor) {
    CaptureWorld world;
    world.world().openWindow({.pid = world.desktop.pid("Notes"), .title = "Save?", .frame = {200, 500, 300, 200}, .modal = true});
    EXPECT_EQ(world.find(world.capture(false), "Save?"), nullptr);
    EXPECT_NE(world.find(world.capture(true), "Save?"), nullptr);
}

// Two windows share title and frame and give no number, so nothing tells which row belongs to
// which. As there are also two rows, both windows are surely visible and are returned, but neither
// may claim a row, because half of such guesses would name the wrong window.
TEST(VisibleWindowCapture, LookAlikeWindowsWithAllTheirRowsAreReturnedUnbound) {
    for (const bool canonical : {true, false}) {
        SCOPED_TRACE(canonical ? "canonical" : "legacy");
        CaptureWorld world(canonical);
        world.world().moveWindow(world.window("Drafts"), {0, 30, 600, 400});
        // Only the simulated title changes. The calls below still look the window up as Drafts,
        // the name it was opened under.
        world.world().setWindowTitle(world.window("Drafts"), "Inbox");
        world.hideWindowNumber("Inbox");
        world.hideWindowNumber("Drafts");
        const auto windows = world.capture();

        std::vector<std::shared_ptr<ManagedWindow>> mail;
        // Picks the windows by process, as their titles no longer tell them apart.
        std::copy_if(windows.begin(), windows.end(), std::back_inserter(mail), [&](const auto& w) { return w->pid() == world.desktop.pid("Mail"); });
        ASSERT_EQ(mail.size(), 2u);
        for (const auto& window : mail) EXPECT_EQ(window->cgBinding(), std::nullopt);
    }
}

// Three equal windows stand against two rows, so one of them is not visible and nothing says
// which. Legacy mode then returns none of the three and logs the numbers of the two rows left
// over. Shopping belongs to another process and is not affected.
TEST(VisibleWindowCapture, LegacyLeavesOutWindowsItCannotPlaceAndLogsTheirRows) {
    CaptureWorld world(false);
    const ProcessID mail = world.desktop.pid("Mail");
    world.world().openWindow({.pid = mail, .title = "Inbox", .frame = {0, 30, 600, 400}});
    world.world().moveWindow(world.window("Drafts"), {0, 30, 600, 400});
    world.world().setWindowTitle(world.window("Drafts"), "Inbox");
    // The snapshot is a copy: keep it alive for the whole loop.
    const SimDesktopState before = world.world().snapshot();
    for (const auto& [number, window] : before.windows) {
        if (window.pid == mail) {
            world.world().configureWindow(number, [](SimWindow& w) { w.attributeOverrides["AXWindowNumber"] = std::unexpected(AXError::noValue); });
        }
    }
    // The third window is on another Desktop: three windows over two rows.
    const auto third = world.world().snapshot().windows.rbegin()->first;
    // The snapshot's windows are ordered by number and this window was opened last, so the last
    // key is its number.
    world.world().moveWindowToSpaces(third, {world.desktop.desktop(2)});

    const auto windows = world.capture();
    EXPECT_EQ(world.titles(windows), std::vector<std::string>{"Shopping"});
    std::vector<std::int64_t> rowNumbers{world.window("Inbox"), world.window("Drafts")};
    // The message lists the numbers in ascending order, whichever window was opened first.
    std::sort(rowNumbers.begin(), rowNumbers.end());
    const std::string expected = "[identity] Left 2 CG window(s) for pid " + std::to_string(mail) + " unbound to AX candidates; windowIDs=[" +
                                 std::to_string(rowNumbers[0]) + ", " + std::to_string(rowNumbers[1]) + "].";
    const auto messages = world.systemLog.messages("desktop");
    EXPECT_NE(std::find(messages.begin(), messages.end(), expected), messages.end());
}

// Both methods are compared in either mode, and the mode decides whose answer counts. Canonical
// mode drops Shopping, while legacy mode returns it, though without a binding. In both, one
// capture leaves one trace line.
TEST(VisibleWindowCapture, DisagreementsBetweenTheMethodsAreTracedOnce) {
    CaptureWorld world;
    world.capture();
    // In the undisturbed world the methods agree and leave no trace, so the line found further
    // down comes from the second capture.
    EXPECT_TRUE(world.traces("identity.engine.disagreement").empty());

    // Far from its row, but alone and with the row's title: the matcher
    // takes it, the engine does not.
    world.hideWindowNumber("Shopping");
    world.offsetAccessibilityFrame("Shopping", 200);
    const auto windows = world.capture();
    EXPECT_EQ(world.find(windows, "Shopping"), nullptr);
    const auto lines = world.traces("identity.engine.disagreement");
    ASSERT_EQ(lines.size(), 1u);
    // Notes has one window and one row. The legacy matcher pairs them, giving 1, and the engine
    // pairs nothing, giving 0, so one candidate and one snapshot stay unresolved. Each detail is
    // searched for by itself, which leaves their order in the line open.
    for (const std::string& detail : std::vector<std::string>{"pid=" + std::to_string(world.desktop.pid("Notes")), std::string("legacyAssociations=1"),
                                     std::string("canonicalAssociations=0"), std::string("unresolvedCandidates=1"),
                                     std::string("unresolvedSnapshots=1"), std::string("withholdingReason=insufficientEvidence")}) {
        EXPECT_NE(lines[0].find(detail), std::string::npos) << detail << " in " << lines[0];
    }

    CaptureWorld legacy(false);
    legacy.hideWindowNumber("Shopping");
    legacy.offsetAccessibilityFrame("Shopping", 200);
    const auto legacyWindows = legacy.capture();
    ASSERT_NE(legacy.find(legacyWindows, "Shopping"), nullptr);
    EXPECT_EQ(legacy.find(legacyWindows, "Shopping")->cgBinding(), std::nullopt);
    EXPECT_EQ(legacy.traces("identity.engine.disagreement").size(), 1u);
}

TEST(VisibleWindowCapture, TheCacheAnswersOnlyForTheSameRowsAndItsOwnCandidates) {
    CaptureWorld world;
    const auto rows = world.rows();
    // The resolution is kept for exactly these rows, so the same vector serves the capture and the
    // lookup.
    const auto windows = world.controller().visibleWindows(rows, false);
    auto& controller = world.controller();

    const auto cached = controller.cachedIdentityResolution(rows, windows);
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->association(*world.find(windows, "Inbox")));

    auto retitled = rows;
    // Every name changes and the cache still answers: names are not part of what has to match.
    for (auto& row : retitled) row.name += " (edited)";
    EXPECT_TRUE(controller.cachedIdentityResolution(retitled, windows));

    auto moved = rows;
    // One point on a single row is enough to make the kept resolution invalid.
    moved.front().bounds.x += 1;
    EXPECT_FALSE(controller.cachedIdentityResolution(moved, windows));

    // The process is right, but this record was never a candidate of the capture, so the cache has
    // nothing to say about it even for unchanged rows.
    const auto stranger = testing::makeWindow({.number = 99, .pid = world.desktop.pid("Mail")});
    EXPECT_FALSE(controller.cachedIdentityResolution(rows, {stranger}));
    // Empty input must not pass as a match, although it holds no window that could contradict the
    // cache.
    EXPECT_FALSE(controller.cachedIdentityResolution({}, {}));
}

// The rule names just the application. The tests that use it set the decision through the policy's
// answer.
WindowRule excludingRule(std::string bundleIdentifier) {
    WindowRule rule;
    rule.name = "keep out";
    rule.bundleIdentifier = std::move(bundleIdentifier);
    return rule;
}

// The titles and bindings of the windows, by title.
std::map<std::string, std::optional<CGWindowBinding>> bindingsByTitle(const Windows& windows) {
    std::map<std::string, std::optional<CGWindowBinding>> bindings;
    // A later window with the same title replaces the earlier one, so this suits only worlds whose
    // titles differ.
    for (const auto& window : windows) bindings[window->title()] = window->cgBinding();
    return bindings;
}

// The revision stays at 1 and the rows stay equal, so the controller may rebuild the windows from
// what it remembers. Drafts hides its number so that a binding made by frame has to survive this
// too.
TEST(VisibleWindowCapture, AProcessThePlatformReportsUnchangedIsBuiltAgainWithoutAskingItsApplication) {
    CaptureWorld world;
    world.accessibility->reportWindowsRevision(1);
    world.hideWindowNumber("Drafts");
    const auto first = world.capture();
    world.accessibility->resetCounts();

    const auto second = world.capture();
    // Neither the window list nor any frame or title is read again, for Mail or for Notes.
    EXPECT_EQ(world.accessibility->readCount("AXWindows"), 0);
    EXPECT_EQ(world.accessibility->readCount("AXPosition"), 0);
    EXPECT_EQ(world.accessibility->readCount("AXTitle"), 0);
    // The same windows and bindings, as new records in tracking-id order.
    EXPECT_EQ(bindingsByTitle(second), bindingsByTitle(first));
    ASSERT_EQ(second.size(), 3u);
    for (const auto& window : second) {
        // No tracking id of the first capture comes back, so what is remembered is the content and
        // not the record objects.
        EXPECT_EQ(std::count_if(first.begin(), first.end(), [&](const auto& earlier) { return earlier->trackingID() == window->trackingID(); }), 0);
    }
    EXPECT_TRUE(std::is_sorted(second.begin(), second.end(), [](const auto& a, const auto& b) { return a->trackingID() < b->trackingID(); }));
    const auto cached = world.controller().cachedIdentityResolution(world.rows(), second);
    ASSERT_TRUE(cached);
    const auto drafts = cached->association(*world.find(second, "Drafts"));
    ASSERT_TRUE(drafts);
    // The association has to carry the id of the new record. One kept from the first capture would
    // name a record that the caller no longer holds.
    EXPECT_EQ(drafts->trackingID, world.find(second, "Drafts")->trackingID());
}

// Each case starts from a capture remembered at revision 1 and changes one thing. Mail must then
// be asked again and show the new state, for old content would otherwise be returned without any
// sign of it.
TEST(VisibleWindowCapture, AProcessIsAskedAgainWhenAnythingItsCaptureReadMayHaveChanged) {
    struct Case {
        std::string name;
        std::function<void(CaptureWorld&)> change;
        // What the second capture shows of Mail, by title and binding.
        std::function<std::vector<std::string>(CaptureWorld&)> mailTitles;
    };
    const auto same = [](CaptureWorld&) { return std::vector<std::string>{"Drafts", "Inbox"}; };
    // The move, the opening and the closing leave the revision at 1, so the controller has to
    // notice them from the rows. The last two cases change neither revision nor rows, only the
    // rules or the exclusions.
    const std::vector<Case> cases{
        {"the platform reports a change (a new title)",
         [](CaptureWorld& world) {
             world.world().setWindowTitle(world.window("Inbox"), "Inbox (3)");
             world.accessibility->reportWindowsRevision(2);
         },
         [](CaptureWorld&) { return std::vector<std::string>{"Drafts", "Inbox (3)"}; }},
        {"the platform cannot tell any more",
         [](CaptureWorld& world) {
             world.world().setWindowTitle(world.window("Inbox"), "Inbox (3)");
             // An empty revision proves nothing about the windows, so it has to count as a change.
             world.accessibility->reportWindowsRevision(std::nullopt);
         },
         [](CaptureWorld&) { return std::vector<std::string>{"Drafts", "Inbox (3)"}; }},
        {"a window's row moved", [](CaptureWorld& world) { world.world().moveWindow(world.window("Inbox"), {10, 40, 600, 400}); }, same},
        {"a window opened",
         [](CaptureWorld& world) { world.world().openWindow({.pid = world.desktop.pid("Mail"), .title = "Outbox", .frame = {300, 500, 400, 300}}); },
         [](CaptureWorld&) { return std::vector<std::string>{"Drafts", "Inbox", "Outbox"}; }},
        {"a window closed", [](CaptureWorld& world) { world.world().closeWindow(world.window("Drafts")); },
         [](CaptureWorld&) { return std::vector<std::string>{"Inbox"}; }},
        {"a rule now names the application",
         [](CaptureWorld& world) {
             world.rules->setRules({excludingRule("com.example.mail")});
             // The rule alone gives no decision here. The policy's answer turns it into an
             // exclusion, which removes both Mail windows.
             world.policy->answer(WindowRulePolicy::Decision::exclude);
         },
         [](CaptureWorld&) { return std::vector<std::string>{}; }},
        {"the user now excludes the application", [](CaptureWorld& world) { world.exclusions->setBundleIdentifiers({"com.example.mail"}); },
         [](CaptureWorld&) { return std::vector<std::string>{}; }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptureWorld world;
        world.accessibility->reportWindowsRevision(1);
        world.capture();
        testCase.change(world);
        world.accessibility->resetCounts();

        const auto windows = world.capture();
        // The revision is reported without a pid, so Notes may be asked as well. Hence at least
        // one read, not exactly one.
        EXPECT_GE(world.accessibility->readCount("AXWindows"), 1);
        std::vector<std::string> mail;
        for (const auto& window : windows) {
            if (window->pid() == world.desktop.pid("Mail")) mail.push_back(window->title());
        }
        // The expected titles are written in alphabetical order, and the order of the capture is
        // not what this test is about.
        std::sort(mail.begin(), mail.end());
        EXPECT_EQ(mail, testCase.mailTitles(world));
    }
}

// Two results must not be reused even at an unchanged revision: a dialog's, because its subrole
// may change with time, and a disputed one, because reuse would swallow the trace that each
// capture owes.
TEST(VisibleWindowCapture, WhatATimedReReadOrATraceDependsOnIsAskedAgainOnEveryCapture) {
    // A dialog's subrole is read again on a clock.
    CaptureWorld dialog;
    dialog.accessibility->reportWindowsRevision(1);
    dialog.world().openWindow({.pid = dialog.desktop.pid("Notes"), .title = "Find", .frame = {200, 500, 300, 200}, .subrole = "AXDialog"});
    dialog.capture();
    dialog.accessibility->resetCounts();
    dialog.capture();
    EXPECT_EQ(dialog.accessibility->readCount("AXWindows"), 1);  // Notes alone

    // A disagreement between the methods is traced by every capture.
    CaptureWorld disagreement;
    disagreement.accessibility->reportWindowsRevision(1);
    disagreement.hideWindowNumber("Shopping");
    disagreement.offsetAccessibilityFrame("Shopping", 200);
    disagreement.capture();
    disagreement.capture();
    // Two captures give two lines. Had the second reused the first result, there would be one.
    EXPECT_EQ(disagreement.traces("identity.engine.disagreement").size(), 2u);
}

// A process that ended, or whose windows went, is not remembered for ever:
// once captures have left it out for a while, its windows are read anew.
TEST(VisibleWindowCapture, AProcessLeftOutOfManyCapturesIsForgotten) {
    // After 10 captures without Mail nothing is read again, and after 128 Mail has been forgotten
    // and costs one read. The limit therefore lies above 10 and is at most 128.
    for (const int capturesWithoutMail : {10, 128}) {
        SCOPED_TRACE(std::to_string(capturesWithoutMail) + " captures without Mail");
        CaptureWorld world;
        world.accessibility->reportWindowsRevision(1);
        world.capture();
        auto notesRows = world.rows();
        // Only the rows handed over lack Mail. Its windows stay open and unchanged, so nothing but
        // its absence can make the controller forget it.
        std::erase_if(notesRows, [&](const DebugWindowSnapshot& row) { return row.ownerPID == world.desktop.pid("Mail"); });
        for (int capture = 0; capture < capturesWithoutMail; ++capture) world.controller().visibleWindows(notesRows, false);
        world.accessibility->resetCounts();

        world.capture();
        // Notes was asked for by every capture and is still remembered.
        EXPECT_EQ(world.accessibility->readCount("AXWindows"), capturesWithoutMail < 128 ? 0 : 1);
    }
}

// A window must be minimized and also bound to one of the numbers. Archive is minimized but not
// asked for. Drafts is asked for but reports no number, so it cannot be bound. That leaves Inbox.
TEST(VisibleWindowCapture, MinimizedWindowsAreThoseBoundToTheGivenNumbers) {
    CaptureWorld world;
    const ProcessID mail = world.desktop.pid("Mail");
    world.world().openWindow({.pid = mail, .title = "Archive", .frame = {0, 500, 300, 200}, .minimized = true});
    world.world().setWindowMinimized(world.window("Inbox"), true);
    world.world().setWindowMinimized(world.window("Drafts"), true);
    world.hideWindowNumber("Drafts");
    std::unordered_set<std::int64_t> numbers{world.window("Inbox"), world.window("Drafts")};
    const SimDesktopState shown = world.world().snapshot();
    for (const auto& [number, window] : shown.windows) {
        if (window.title == "Archive") numbers.erase(number);
    }

    const auto minimized = world.controller().minimizedWindows(mail, numbers);
    EXPECT_EQ(world.titles(minimized), std::vector<std::string>{"Inbox"});
}

}  // namespace
}  // namespace corvane
