// How each Accessibility notification becomes events: created and newly
// focused windows adopted, enumerations that follow, and what they publish.

#include "CorvaneCore/model/ManagedWindow.hpp"
#include "ScriptedEditor.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::ScriptedEditor;
using Kind = ManagedWindowEventKind;

// The window and its hint are passed separately, so a test can announce a window whose hint names
// only the pid. The standard-window flag is set to true here and to false in focused(), which lets
// a test see which notification an event took it from.
ManagedWindowAXNotification created(const ScriptedEditor& editor, const AXElement& window, std::optional<WindowCandidateRoutingHint> hint) {
    return {.notification = "AXWindowCreated", .pid = editor.pid, .routingHint = std::move(hint), .createdWindow = window, .standardWindowAtCreation = true};
}

// The time serves as a label: after several focus changes, an event's observedAtUptime tells which
// of them it came from.
ManagedWindowAXNotification focused(const ScriptedEditor& editor, const AXElement& window, WindowCandidateRoutingHint hint, double time) {
    return {.notification = "AXFocusedWindowChanged",
            .pid = editor.pid,
            .routingHint = std::move(hint),
            .focusedWindow = window,
            .standardWindowAtCreation = false,
            .observedAtUptime = time};
}

TEST(NotificationHandling, ACreatedWindowWithAnIdentityIsAnnouncedAtOnceAndNotAgainByTheEnumeration) {
    ScriptedEditor editor;
    // Answers the installation's own enumeration with Draft alone, so Notes is still unknown to
    // the source when its notification arrives. Clearing the events afterwards leaves only what
    // the test itself causes.
    editor.answerListing(std::vector<AXElement>{editor.draft});
    editor.world.events.clear();

    editor.source().handleAXNotification(created(editor, editor.notes, editor.hint(editor.notes)));

    // The hint identifies the window, so the event does not wait for the enumeration that follows.
    ASSERT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowCreated});
    EXPECT_EQ(editor.world.events[0].standardWindowAtCreation, true);
    // One registration comes from Draft in the first listing, the other from adopting Notes.
    EXPECT_EQ(editor.handle().registrationCount("AXUIElementDestroyed"), 2);
    editor.step();
    // The follow-up listing contains Notes, but it is already observed by now. A second
    // windowCreated here would mean that adoption had not recorded the window.
    editor.answerListing(std::vector<AXElement>{editor.draft, editor.notes});
    EXPECT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowCreated});
}

TEST(NotificationHandling, ACreatedWindowWithoutAnIdentityIsAnnouncedOnceAfterTheEnumeration) {
    ScriptedEditor editor;
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    editor.world.events.clear();
    const WindowCandidateRoutingHint pidOnly{.pid = editor.pid};

    // The hint names no window, so nothing is published yet. The source first enumerates, and the
    // event comes out once that listing is answered.
    editor.source().handleAXNotification(created(editor, editor.notes, pidOnly));
    EXPECT_TRUE(editor.world.events.empty());
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});

    ASSERT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowCreated});
    // The delayed event keeps the hint as it arrived, although the listing has found windows in
    // the meantime. The standard-window flag is not carried over: the notification said true, the
    // event says unset.
    EXPECT_EQ(editor.world.events[0].routingHint, pidOnly);
    EXPECT_EQ(editor.world.events[0].standardWindowAtCreation, std::nullopt);
}

TEST(NotificationHandling, ACreatedWindowDuringARunningEnumerationStillYieldsItsEvent) {
    ScriptedEditor editor;
    // The installation's enumeration is still waiting for its listing.
    editor.source().handleAXNotification(created(editor, editor.notes, WindowCandidateRoutingHint{.pid = editor.pid}));

    // The same pid-only hint as in the test before, but here an enumeration is already running.
    // The event is published at once instead of waiting, and no second listing is requested.
    ASSERT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowCreated});
    EXPECT_EQ(editor.handle().pendingListings.size(), 1u);
}

TEST(NotificationHandling, ACreatedWindowThatIsAlreadyObservedIsAdoptedAgain) {
    ScriptedEditor editor;
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    editor.world.events.clear();
    // Counted after the installation, when both windows have their registrations, so the
    // comparison below shows just what the repeated notification adds.
    const int registrations = editor.handle().registrationCount("AXUIElementDestroyed");

    editor.source().handleAXNotification(created(editor, editor.notes, editor.hint(editor.notes)));

    EXPECT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowCreated});
    // Adopting the window again registers its destruction once more, even though the listing had
    // already done so. A created notification is thus not filtered by what is already observed.
    EXPECT_EQ(editor.handle().registrationCount("AXUIElementDestroyed"), registrations + 1);
}

TEST(NotificationHandling, AWindowThatFirstShowsUpByTakingFocusIsAnnouncedAsCreated) {
    ScriptedEditor editor;
    editor.answerListing(std::vector<AXElement>{editor.draft});
    editor.world.events.clear();

    // Notes is missing from the first listing, so the focus notification is the first sign of it.
    // The creation is published immediately, with the flag from focused(), which is false.
    editor.source().handleAXNotification(focused(editor, editor.notes, editor.hint(editor.notes), 5));
    ASSERT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowCreated});
    EXPECT_EQ(editor.world.events[0].standardWindowAtCreation, false);

    // The focus change is held back until the enumeration it started is answered, so consumers
    // hear of the window before they hear that it has focus.
    editor.answerListing(std::vector<AXElement>{editor.draft, editor.notes});
    EXPECT_EQ(editor.world.kinds(), (std::vector<Kind>{Kind::windowCreated, Kind::focusedWindowChanged}));
    // The event keeps the time of the notification, 5, and not the time at which the listing was
    // answered.
    EXPECT_EQ(editor.world.events[1].observedAtUptime, 5);

    // Focused again: already observed, so only the focus change.
    editor.world.events.clear();
    editor.source().handleAXNotification(focused(editor, editor.notes, editor.hint(editor.notes), 6));
    editor.answerListing(std::vector<AXElement>{editor.draft, editor.notes});
    EXPECT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::focusedWindowChanged});
}

TEST(NotificationHandling, AFocusChangeThatFindsNewWindowsPublishesThemInsteadOfTheFocusChange) {
    ScriptedEditor editor;
    // Only Notes is known at first. Draft then turns up in the listing that the focus change on
    // Notes asks for.
    editor.answerListing(std::vector<AXElement>{editor.notes});
    editor.world.events.clear();

    editor.source().handleAXNotification(focused(editor, editor.notes, editor.hint(editor.notes), 5));
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});

    // One event in all: the creation of Draft, with Draft's own hint. The focus change at time 5
    // is not published beside it.
    ASSERT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowCreated});
    EXPECT_EQ(editor.world.events[0].routingHint, editor.hint(editor.draft));
}

TEST(NotificationHandling, FocusChangesDuringAnEnumerationAreAnsweredByOneFreshEnumerationForTheLatest) {
    ScriptedEditor editor;
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    editor.world.events.clear();
    // Both windows are already known, so this focus change publishes nothing yet and only opens a
    // listing.
    editor.source().handleAXNotification(focused(editor, editor.notes, editor.hint(editor.notes), 5));
    ASSERT_EQ(editor.handle().pendingListings.size(), 1u);

    // Two more focus changes arrive while that listing is open. Neither opens another one, so the
    // count stays at one.
    editor.source().handleAXNotification(focused(editor, editor.draft, editor.hint(editor.draft), 6));
    editor.source().handleAXNotification(focused(editor, editor.notes, editor.hint(editor.notes), 7));
    EXPECT_EQ(editor.handle().pendingListings.size(), 1u);

    // The first answer belongs to the focus change at 5. It publishes that one and then opens a
    // single new listing for those that came in between.
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    EXPECT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::focusedWindowChanged});
    ASSERT_EQ(editor.handle().pendingListings.size(), 1u);
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});

    ASSERT_EQ(editor.world.kinds(), (std::vector<Kind>{Kind::focusedWindowChanged, Kind::focusedWindowChanged}));
    EXPECT_EQ(editor.world.events[0].observedAtUptime, 5);
    // Of the changes at 6 and 7 only the later one is published; 6 was replaced before its listing
    // began. The events therefore carry 5 and 7.
    EXPECT_EQ(editor.world.events[1].observedAtUptime, 7);
    EXPECT_TRUE(editor.handle().pendingListings.empty());
}

TEST(NotificationHandling, ADestructionDuringAnEnumerationStartsNoSecondOne) {
    ScriptedEditor editor;
    editor.answerListing(std::vector<AXElement>{editor.notes, editor.draft});
    // Opens the enumeration that is still running when the destruction arrives. The events are
    // cleared after this, so only the destruction can show up below.
    editor.source().handleAXNotification(focused(editor, editor.notes, editor.hint(editor.notes), 5));
    editor.world.events.clear();

    editor.source().handleAXNotification({.notification = "AXUIElementDestroyed", .pid = editor.pid, .routingHint = editor.hint(editor.draft)});

    // The destruction does not wait for the open listing: it is published while that listing is
    // still unanswered.
    EXPECT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowDestroyed});
    EXPECT_EQ(editor.handle().pendingListings.size(), 1u);
}

TEST(NotificationHandling, NotificationsOfAProcessWithoutAnObserverArePublishedAsTheyCome) {
    ScriptedEditor editor;
    // The next pid belongs to no application with an observer here, so there is no enumeration
    // that these notifications could wait for or start.
    const WindowCandidateRoutingHint hint{.pid = editor.pid + 1};
    editor.world.events.clear();

    editor.source().handleAXNotification({.notification = "AXMoved", .pid = editor.pid + 1, .routingHint = hint});
    editor.source().handleAXNotification({.notification = "AXWindowCreated", .pid = editor.pid + 1, .routingHint = hint});
    // This name maps to no event kind and is dropped, which is why three notifications give two
    // events.
    editor.source().handleAXNotification({.notification = "AXValueChanged", .pid = editor.pid + 1, .routingHint = hint});

    ASSERT_EQ(editor.world.kinds(), (std::vector<Kind>{Kind::windowMoved, Kind::windowCreated}));
    EXPECT_EQ(editor.world.events[0].routingHint, hint);
    EXPECT_EQ(editor.handle().pendingListings.size(), 1u);  // only the installation's
}

TEST(NotificationHandling, ExactModeObservesACreatedWindowForItsDestructionOnly) {
    // The argument turns on exact mode. Compare the default tests above, where the same created
    // notification is published.
    ScriptedEditor editor(true);
    EXPECT_EQ(editor.handle().registrations.size(), 1u);  // "AXWindowCreated" alone
    editor.answerListing(std::vector<AXElement>{editor.draft});

    editor.source().handleAXNotification(created(editor, editor.notes, editor.hint(editor.notes)));
    editor.answerListing(std::vector<AXElement>{editor.draft, editor.notes});

    // Neither the notification nor the listing that now contains Notes publishes a creation in
    // this mode.
    EXPECT_TRUE(editor.world.events.empty());
    // Draft and Notes are each registered for destruction, but no window is registered for moves.
    EXPECT_EQ(editor.handle().registrationCount("AXUIElementDestroyed"), 2);
    EXPECT_EQ(editor.handle().registrationCount("AXMoved"), 0);

    // Destruction is still published, so the registrations above are what makes exact mode useful
    // to a consumer.
    editor.source().handleAXNotification({.notification = "AXUIElementDestroyed", .pid = editor.pid, .routingHint = editor.hint(editor.notes)});
    EXPECT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowDestroyed});
}

TEST(NotificationHandling, TheLaunchWindowEntersAsAFocusedStandardWindowOnlyWithAStrongWindowNumber) {
    struct Case {
        const char* name;
        std::string subrole;
        bool modal;
        std::optional<CGWindowBindingEvidence> binding;
        bool announced;
    };
    // Two kinds of binding are strong enough. Most of the refused rows differ from the first in a
    // single property, so a failing row points to the check that changed.
    const Case cases[] = {
        {"bound by its window number", "AXStandardWindow", false, CGWindowBindingEvidence::axWindowNumber, true},
        {"bound by the private lookup", "AXStandardWindow", false, CGWindowBindingEvidence::axPrivateDirect, true},
        {"bound by a probe", "AXStandardWindow", false, CGWindowBindingEvidence::activeProbe, false},
        {"bound by its frame", "AXStandardWindow", false, CGWindowBindingEvidence::uniqueFrame, false},
        {"unbound", "AXStandardWindow", false, std::nullopt, false},
        {"modal", "AXStandardWindow", true, CGWindowBindingEvidence::axWindowNumber, false},
        {"a dialog", "AXDialog", false, CGWindowBindingEvidence::axWindowNumber, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ScriptedEditor editor;
        editor.answerListing(std::vector<AXElement>{editor.draft});
        editor.world.events.clear();
        // Without a binding the window gets no number, yet its evidence still reads
        // axWindowNumber. The unbound row is therefore refused for the missing number and not for
        // weak evidence.
        const auto window = ManagedWindow::make({.element = editor.notes,
                                                 .appElement = AXElement::application(editor.pid),
                                                 .pid = editor.pid,
                                                 .role = "AXWindow",
                                                 .subrole = entry.subrole,
                                                 .windowID = entry.binding ? std::optional<std::int64_t>(editor.identity(editor.notes).windowID) : std::nullopt,
                                                 .windowIDEvidence = entry.binding.value_or(CGWindowBindingEvidence::axWindowNumber),
                                                 .isModal = entry.modal,
                                                 .processLaunchDate = editor.world.instance(editor.pid)->launchDate,
                                                 .trackingID = Uuid()});

        editor.source().observeExactLaunchWindow(*window, 9);

        // A refused window leaves no trace at all: no event, and no listing requested for it
        // either.
        if (!entry.announced) {
            EXPECT_TRUE(editor.world.events.empty());
            EXPECT_TRUE(editor.handle().pendingListings.empty());
            continue;
        }
        ASSERT_EQ(editor.world.kinds(), std::vector<Kind>{Kind::windowCreated});
        EXPECT_EQ(editor.world.events[0].standardWindowAtCreation, true);
        // The uptime passed to observeExactLaunchWindow() ends up in the event.
        EXPECT_EQ(editor.world.events[0].observedAtUptime, 9);
        EXPECT_EQ(editor.world.events[0].routingHint->nativeIdentity(), editor.identity(editor.notes));
        // An accepted window also starts an enumeration, as a created notification would.
        EXPECT_EQ(editor.handle().pendingListings.size(), 1u);
    }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(NotificationHandling, AConsumerThatStopsTheSourceFromInsideAnEventLeavesNoEnumerationBehind) {
    testing::EventSourceWorld world;
    world.desktop.app("Editor").window("Notes");
    const ProcessID pid = world.desktop.pid("Editor");
    // Limits the stop to the first creation, so that the source can be started again below without
    // being stopped by a later event.
    bool stopped = false;
    auto& source = world.makeSource(world.scriptedObservers(), false, [&](ManagedWindowEventSource::Parameters& parameters) {
        // The callback goes through world.source because the local reference is not bound until
        // makeSource() has returned.
        parameters.onEvent = [&](const ManagedWindowEvent& event) {
            if (event.kind == Kind::windowCreated && !stopped) {
                stopped = true;
                world.source->stop();
            }
        };
    });
    source.start();
    world.runtime.runUntilIdle(0.001);
    // An empty listing completes the first enumeration, so none is running when the created
    // notification arrives.
    world.scripted.at(pid)->answerListing(std::vector<AXElement>{});
    world.runtime.runUntilIdle(0.001);
    const AXElement notes = world.world().element(world.desktop.windowNumber("Notes"));
    const auto hint = world.makeResolver().resolve(notes, pid, world.instance(pid));

    // The consumer stops the source in the middle of this call, while the event is being
    // published. Whatever the handler does after publishing has to cope with an observer that is
    // gone.
    source.handleAXNotification({.notification = "AXWindowCreated", .pid = pid, .routingHint = hint, .createdWindow = notes});
    ASSERT_TRUE(source.isStopped());
    // If the interrupted handler had left a mark that an enumeration is running for this pid, the
    // restarted source would ask for no listing and wait for an answer that never comes.
    source.start();
    world.runtime.runUntilIdle(0.001);

    // The new observer's first enumeration is asked for, not answered as already running.
    EXPECT_EQ(world.scripted.at(pid)->pendingListings.size(), 1u);
}

TEST(NotificationHandling, AConsumerThatStopsTheSourceOnAConfirmedRemovalLeavesNoObservedWindowsBehind) {
    testing::EventSourceWorld world;
    world.desktop.app("Editor").window("Notes").window("Draft");
    const ProcessID pid = world.desktop.pid("Editor");
    // Both elements are fetched up front and used for the listings of both observers.
    const AXElement notes = world.world().element(world.desktop.windowNumber("Notes"));
    const AXElement draft = world.world().element(world.desktop.windowNumber("Draft"));
    auto& source = world.makeSource(world.scriptedObservers(), false, [&](ManagedWindowEventSource::Parameters& parameters) {
        parameters.onEvent = [&](const ManagedWindowEvent& event) {
            // No flag is needed here, since the test causes just one destruction.
            if (event.kind == Kind::windowDestroyed) world.source->stop();
        };
    });
    source.start();
    world.runtime.runUntilIdle(0.001);
    world.scripted.at(pid)->answerListing(std::vector<AXElement>{notes, draft});
    world.runtime.runUntilIdle(0.001);
    // No notification is sent here: passing time alone brings the source to the listing that is
    // answered next.
    world.runtime.runUntilIdle(3);
    // Notes is missing from this listing. That alone does not count as destroyed; the source first
    // asks for a confirmation, which the test answers below.
    world.scripted.at(pid)->answerListing(std::vector<AXElement>{draft});
    world.runtime.runUntilIdle(0.001);
    // Confirming Notes publishes its destruction, and the consumer stops the source from inside
    // that event, while the confirmation is still being handled. Draft is the window that could
    // wrongly be kept as observed.
    world.scripted.at(pid)->answerConfirmation({world.identity(world.desktop.windowNumber("Notes"))});
    ASSERT_TRUE(source.isStopped());

    source.start();
    world.runtime.runUntilIdle(0.001);
    // Had Draft survived the stop as an observed window, this listing would not adopt it and the
    // registration count below would be 0.
    world.scripted.at(pid)->answerListing(std::vector<AXElement>{draft});
    world.runtime.runUntilIdle(0.001);

    // Draft is new to the new observer and gets its own destruction notification.
    EXPECT_EQ(world.scripted.at(pid)->registrationCount("AXUIElementDestroyed"), 1);
}

}  // namespace
}  // namespace corvane
