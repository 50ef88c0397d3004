// Window enumeration: new windows registered and announced, removals
// published only once confirmed, failed listings harmless, and the rule
// that announces every added window once.

#include "CorvaneCore/events/ManagedWindowObserverContext.hpp"
#include "ScriptedEditor.hpp"
#include "../shell/TraceLines.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::ScriptedEditor;
using testing::traceEvents;
using Kind = ManagedWindowEventKind;

std::vector<AXElement> candidateElements(const std::vector<ObservedWindowRemovalCandidate>& candidates) {
    std::vector<AXElement> elements;
    for (const auto& candidate : candidates) elements.push_back(candidate.element);
    // Sorted by object ID so that comparisons ignore the order in which windows were asked about.
    // Duplicates are kept, so a window asked about twice would still show up as a difference.
    std::sort(elements.begin(), elements.end(), [](const AXElement& a, const AXElement& b) { return a.objectID() < b.objectID(); });
    return elements;
}

TEST(WindowEnumeration, TheFirstListingRegistersAndAnnouncesEveryWindow) {
    ScriptedEditor editor;
    // The editor's constructor has already started the source and let it ask for its first
    // listing, which is answered here.
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});

    // Events follow the order of the listing, Notes before Draft, and the hints below rely on it.
    ASSERT_EQ(editor.world.kinds(), (std::vector<Kind>{Kind::windowCreated, Kind::windowCreated}));
    EXPECT_EQ(editor.world.events[0].routingHint, editor.hint(editor.notes));
    EXPECT_EQ(editor.world.events[1].routingHint, editor.hint(editor.draft));
    for (const char* name : {"AXUIElementDestroyed", "AXMoved", "AXResized", "AXTitleChanged", "AXWindowMiniaturized", "AXWindowDeminiaturized"}) {
        // Two registrations of each name are one per window; a third would mean a window was
        // registered twice.
        EXPECT_EQ(editor.handle().registrationCount(name), 2) << name;
    }
}

TEST(WindowEnumeration, AWindowMissingFromTheListingIsDestroyedOnlyOnceItsRemovalIsConfirmed) {
    ScriptedEditor editor;
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    const auto notes = editor.identity(editor.notes);
    editor.world.events.clear();

    // Not confirmed: the window stays observed while its identity is known.
    editor.world.run(3);
    // No window is passed as gone, so the confirmation denies the removal although Notes is
    // missing from the listing.
    editor.answerListing(std::vector<AXElement>{editor.draft});
    EXPECT_TRUE(editor.world.events.empty());
    // The confirmation asks about every observed window with a known identity, not just the
    // missing one. The second member of each candidate is left empty here because
    // candidateElements compares elements alone.
    EXPECT_EQ(candidateElements(editor.handle().confirmationRequests.back()), candidateElements({{editor.notes, {}}, {editor.draft, {}}}));

    editor.world.run(3);
    // The same listing as before, but now the confirmation names Notes as gone. Both together are
    // what publish the destruction.
    editor.answerListing(std::vector<AXElement>{editor.draft}, {notes});
    ASSERT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowDestroyed});
    const auto& destroyed = editor.world.events[0];
    EXPECT_EQ(destroyed.destructionEvidence, WindowDestructionEvidence::corroboratedWindowRemoval);
    EXPECT_EQ(destroyed.routingHint->nativeIdentity(), notes);
    EXPECT_EQ(destroyed.routingHint->evidence, WindowCandidateRoutingEvidence::axPrivateDirect);
    EXPECT_EQ(traceEvents(editor.world.systemLog, "autotile.ax.removal-confirmed").size(), 1u);

    // Gone from the observed windows: the next confirmation asks about Draft alone.
    editor.world.run(3);
    // Notes is named as gone once more, yet no second event follows, because it is no longer among
    // the observed windows.
    editor.answerListing(std::vector<AXElement>{editor.draft}, {notes});
    EXPECT_EQ(candidateElements(editor.handle().confirmationRequests.back()), std::vector<AXElement>{editor.draft});
    EXPECT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowDestroyed});
}

TEST(WindowEnumeration, ARemovalAlreadyReportedByItsOwnDestructionIsNotReportedTwice) {
    ScriptedEditor editor;
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    const auto notes = editor.identity(editor.notes);
    editor.world.run(3);
    // The handle is answered directly, not through the editor's helper, which would answer the
    // confirmation at once. The step below lets the request go out and leaves it pending, so that
    // the destruction can come in between.
    editor.handle().answerListing(std::vector<AXElement>{editor.draft});
    editor.step();
    editor.world.events.clear();

    // The destruction callback consumed the identity meanwhile.
    editor.world.registry.context(editor.handle().registrations.front().refcon)->consumeCachedIdentity(editor.notes);
    // Notes is confirmed gone, but its cached identity has already been taken, so this path has
    // nothing left to report.
    editor.handle().answerConfirmation({notes});
    editor.step();

    EXPECT_TRUE(editor.world.eventsOf(Kind::windowDestroyed).empty());
}

TEST(WindowEnumeration, AWindowWhoseIdentityWasNeverKnownLeavesTheListingWithoutAnEvent) {
    ScriptedEditor editor;
    // Neither window-number witness answers for Draft.
    editor.world.world().configureWindow(editor.world.desktop.windowNumber("Draft"), [](SimWindow& window) {
        // Both sources of the window number must fail. If either answered, Draft would get an
        // address and its removal could be confirmed like any other.
        window.attributeOverrides.insert_or_assign("AXWindowNumber", std::unexpected(AXError::noValue));
        window.privateNumberOverride = AXPrivateWindowNumberAnswer{AXError::failure, 0};
    });
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    ASSERT_EQ(editor.world.kinds(), (std::vector<Kind>{Kind::windowCreated, Kind::windowCreated}));
    // The window is still announced, with a hint that lacks an address, so an unknown identity
    // delays no creation.
    EXPECT_EQ(editor.world.events[1].routingHint->address, std::nullopt);
    editor.world.events.clear();

    editor.world.run(3);
    editor.answerListing(std::vector<AXElement>{editor.notes});

    // Nothing can prove it gone, so nothing is reported: it simply stops being observed.
    EXPECT_TRUE(editor.world.events.empty());
    EXPECT_EQ(candidateElements(editor.handle().confirmationRequests.back()), std::vector<AXElement>{editor.notes});
    editor.world.run(3);
    // Draft is announced again because it had stopped being observed, while Notes, observed
    // throughout, brings no event.
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    EXPECT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowCreated});
}

TEST(WindowEnumeration, AFailedListingChangesNothing) {
    ScriptedEditor editor;
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    editor.world.events.clear();
    // Counted after the first listing, so that any registration made later would show up as a
    // difference at the end.
    const int registrations = static_cast<int>(editor.handle().registrations.size());

    editor.world.run(3);
    // No value means that the listing failed, which differs from an empty list, a successful
    // answer that names no windows. Both windows therefore stay observed and are still put to
    // confirmation.
    editor.answerListing(std::nullopt);
    EXPECT_EQ(candidateElements(editor.handle().confirmationRequests.back()), candidateElements({{editor.notes, {}}, {editor.draft, {}}}));

    editor.world.run(3);
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    // A full listing after the failed one announces and registers nothing, which shows that
    // neither window had been dropped.
    EXPECT_TRUE(editor.world.events.empty());
    EXPECT_EQ(static_cast<int>(editor.handle().registrations.size()), registrations);
}

TEST(WindowEnumeration, AWindowWhoseDestructionCannotBeRegisteredStaysUnobservedUntilTheNextListing) {
    ScriptedEditor editor;
    int refusals = 1;
    // Set after the editor's constructor has run, so the application notifications are already
    // registered and these answers meet the registrations of the windows.
    editor.handle().registrationResult = [&](const auto& registration) {
        if (registration.notification == "AXUIElementDestroyed" && registration.element == editor.draft && refusals > 0) {
            --refusals;
            return AXError::cannotComplete;
        }
        // An already registered destruction notification counts as success: Notes is announced on
        // this answer, and so is Draft at the second listing, once the single refusal is used up.
        return registration.notification == "AXUIElementDestroyed" ? AXError::notificationAlreadyRegistered : AXError::success;
    };
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    ASSERT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowCreated});
    EXPECT_EQ(editor.world.events[0].routingHint, editor.hint(editor.notes));
    // One registration, for Notes. A window whose destruction notification is refused gets none of
    // the others, since its end could not be noticed.
    EXPECT_EQ(editor.handle().registrationCount("AXMoved"), 1);

    editor.world.events.clear();
    editor.world.run(3);
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    ASSERT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowCreated});
    EXPECT_EQ(editor.world.events[0].routingHint, editor.hint(editor.draft));
}

TEST(WindowEnumeration, RequestsWithoutATimeDuringAnEnumerationAreAnsweredAtOnceWithoutAResult) {
    ScriptedEditor editor;
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    editor.world.events.clear();
    editor.world.run(3);
    // The watchdog's listing is left unanswered on purpose, which keeps an enumeration running
    // while the creations below arrive.
    ASSERT_EQ(editor.handle().pendingListings.size(), 1u);

    // Two creations without an identity: neither starts another enumeration
    // nor waits for the running one.
    editor.source().handleAXNotification({.notification = "AXWindowCreated", .pid = editor.pid});
    editor.source().handleAXNotification({.notification = "AXWindowCreated", .pid = editor.pid});

    // Time has not moved since the two notifications, so both events were published inside the
    // calls themselves.
    EXPECT_EQ(editor.world.kinds(), (std::vector<Kind>{Kind::windowCreated, Kind::windowCreated}));
    EXPECT_EQ(editor.handle().pendingListings.size(), 1u);
}

TEST(WindowEnumeration, AddedWindowsAreAnnouncedOncePerWindowAndNeverLeftOut) {
    ScriptedEditor editor;
    const ProcessID pid = editor.pid;
    const auto process = editor.world.instance(pid);
    const auto exact = [&](std::int64_t window) {
        return WindowCandidateRoutingHint{.pid = pid, .process = process, .address = WindowServerAddress{pid, window}, .evidence = WindowCandidateRoutingEvidence::axWindowNumber};
    };
    // This hint names the right process but no window, while the next one belongs to a different
    // pid and is of no use for windows of this one.
    const WindowCandidateRoutingHint processOnly{.pid = pid, .process = process};
    const WindowCandidateRoutingHint otherPid{.pid = pid + 1};
    // The added count may exceed the windows the hints can tell apart, and excluded is the address
    // already announced at creation. An empty optional in expected stands for an event without a
    // hint.
    struct Case {
        const char* name;
        std::vector<WindowCandidateRoutingHint> hints;
        int addedCount;
        std::optional<WindowServerAddress> excluded;
        std::vector<std::optional<WindowCandidateRoutingHint>> expected;
    };
    // Each distinct address gets one event, and a single further event stands for whatever
    // remains. Two hints of window 7 with two windows added give one event for 7 and one without a
    // hint. Two windows without any hints give one event, not two. A hint without an address can
    // itself serve as that further event.
    const Case cases[] = {
        {"nothing added", {}, 0, std::nullopt, {}},
        {"two hints of one window", {exact(7), exact(7)}, 2, std::nullopt, {exact(7), std::nullopt}},
        {"two address-less hints", {processOnly, processOnly}, 2, std::nullopt, {processOnly}},
        {"no hints for two windows", {}, 2, std::nullopt, {std::nullopt}},
        {"only the window announced at creation", {exact(7)}, 1, WindowServerAddress{pid, 7}, {}},
        {"a window without a usable hint besides the one announced at creation", {otherPid}, 1, WindowServerAddress{pid, 7}, {std::nullopt}},
        {"every window with its own address", {exact(7), exact(8)}, 2, WindowServerAddress{pid, 9}, {exact(7), exact(8)}},
    };
    for (const auto& entry : cases) {
        editor.world.events.clear();
        editor.source().publishAddedWindowHints(entry.hints, entry.addedCount, pid, entry.excluded);
        std::vector<std::optional<WindowCandidateRoutingHint>> published;
        for (const auto& event : editor.world.events) {
            EXPECT_EQ(event.kind, Kind::windowCreated) << entry.name;
            // Events without a hint are kept as empty entries, so the comparison covers their
            // number and position too.
            published.push_back(event.routingHint);
        }
        EXPECT_EQ(published, entry.expected) << entry.name;
    }
}

TEST(WindowEnumeration, TheWatchdogListsTheWindowsAgainAtItsPeriodAndFindsAWindowTheNotificationsMissed) {
    // The Parts' period, and the longer one of a platform that reports every
    // window change as it happens.
    for (const double period : {3.0, 30.0}) {
        SCOPED_TRACE(period);
        testing::EventSourceWorld world;
        world.desktop.app("Editor").window("Notes").window("Draft");
        const ProcessID pid = world.desktop.pid("Editor");
        const AXElement notes = world.world().element(world.desktop.windowNumber("Notes"));
        const AXElement draft = world.world().element(world.desktop.windowNumber("Draft"));
        // The world is built by hand because the interval must be set before the source starts,
        // and ScriptedEditor starts its source in its constructor.
        world.makeSource(world.scriptedObservers(), false, [&](ManagedWindowEventSource::Parameters& parameters) {
                 parameters.watchdogInterval = period;
             }).start();
        world.run(0.001);
        auto& handle = *world.scripted.at(pid);
        ASSERT_EQ(handle.pendingListings.size(), 1u) << "the first listing at installation";
        // Draft exists but is left out, which plays the part of a window that opens later without
        // a notification.
        handle.answerListing(std::vector<AXElement>{notes});
        world.run(0.001);
        ASSERT_EQ(world.kinds(), std::vector<Kind>{Kind::windowCreated});
        world.events.clear();

        // Stops just short of the tick and then crosses it: with a period of 3 s, time stands near
        // 2.9 s here and near 3.1 s after the next run.
        world.run(period - 0.1);
        EXPECT_TRUE(handle.pendingListings.empty()) << "no listing before the period is over";
        world.run(0.2);
        ASSERT_EQ(handle.pendingListings.size(), 1u);
        handle.answerListing(std::vector<AXElement>{notes, draft});
        world.run(0.001);
        // Draft is new in this listing and so is not asked about; Notes alone needs confirming.
        ASSERT_EQ(handle.pendingConfirmations.size(), 1u) << "Notes, observed when it was listed, is confirmed alive";
        handle.answerConfirmation({});
        world.run(0.001);
        ASSERT_EQ(world.kinds(), std::vector<Kind>{Kind::windowCreated}) << "Draft opened without its notification";
        EXPECT_EQ(world.events[0].routingHint, world.makeResolver().resolve(draft, pid, world.instance(pid)));
    }
}

}  // namespace
}  // namespace corvane
