/*
 * Drives a ConfiguredDesktopShortcutRouter through Desktop shortcut presses on simulated time and
 * checks what it consumes, routes, traces and cancels. RouterWorld wires the resolver, the cursor
 * relocator and the router to fakes for the model, the displays and the preferences. A test
 * presses a key, changes the model's Spaces as the system would, then reports that change or lets
 * the 0.7 s timer run. A press moves from awaiting the native switch to a handed route to
 * acceptance, unless a rejection or cancellation ends it first. The fake model keeps a route open
 * until the test completes it, so the states in between can be examined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/desktops/ConfiguredDesktopShortcutRouter.hpp"
#include "CorvaneCore/desktops/DesktopShortcutIntentResolver.hpp"
#include "CorvaneCore/events/ActiveDisplayCursorRelocator.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "../shell/TraceLines.hpp"
#include "CorvanePlatform/SystemPreferences.hpp"
#include "CorvaneCore/model/UserText.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/sim/SimSystemPreferences.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutRouting.hpp"

namespace corvane::testing {
namespace {

// Both values are single bits, so they combine with a bitwise or: Control with Option is 0xC0000.
// The tests of a changed configuration rely on this to make plain Control+digit stop matching.
constexpr std::uint64_t kRouterControl = 0x40000;
constexpr std::uint64_t kRouterOption = 0x80000;
// The number row's key codes of 1 to 5.
const std::vector<std::uint16_t> kRouterDigitKeyCodes{18, 19, 20, 21, 23};

// Builds the preference dictionary entry by entry: Desktop 2 gets key "119" (117 + 2) and the
// parameters 50 (48 + 2, the character code of '2'), key code 19 and the modifiers. The count must
// not exceed 5, because the key code table has five entries and is indexed without a bounds check.
PlistMap routerControlDigitShortcuts(int count, std::uint64_t modifiers = kRouterControl) {
    PlistMap dictionary;
    for (int desktop = 1; desktop <= count; ++desktop) {
        dictionary[std::to_string(117 + desktop)] = PlistValue::map(
            {{"enabled", true},
             {"value", PlistValue::map({{"type", "standard"},
                                        {"parameters", PlistValue::list({48 + desktop, static_cast<int>(kRouterDigitKeyCodes[desktop - 1]),
                                                                         modifiers})}})}});
    }
    return dictionary;
}

// One number fills both ids, the UUID and the Desktop index, so a Space can be recognised in any
// trace: Desktop 2 has id64 2 and "UUID-2". The numbers must stay distinct within a world, or two
// Spaces would share their ids.
NativeSpaceInfo routerDesktopSpace(int number, const std::string& display) {
    return NativeSpaceInfo{.id64 = static_cast<std::uint64_t>(number),
                           .managedSpaceID = static_cast<std::uint64_t>(number),
                           .uuid = "UUID-" + std::to_string(number),
                           .displayIdentifier = display,
                           .desktopIndex = number,
                           .kind = NativeSpaceKind::desktop()};
}

// All four rectangles are the same frame, so no display has an inset for its usable area. With x
// at 0 and 1000 the two displays touch at x = 1000 without overlapping, which lets a test tell the
// display from the x coordinate alone.
DisplayGeometry routerDisplayAt(const std::string& identifier, double x) {
    const Rect frame(x, 0, 1000, 800);
    return {identifier, frame, frame, frame, frame};
}

// Display A left of display B; lookups ignore case, an unknown one answers A.
class RouterTestDisplays final : public DisplayGeometryProviding {
public:
    // The fallback is the first entry, so the list must not be empty and display A has to stay in
    // front. Code that needs to know whether a display exists has to ask exactGeometry instead.
    std::optional<DisplayGeometry> geometry(const std::optional<std::string>& identifier) const override {
        return exactGeometry(identifier).value_or(displays.front());
    }
    // A missing identifier matches nothing and gives nullopt, just like an unknown one; geometry
    // turns both into display A.
    std::optional<DisplayGeometry> exactGeometry(const std::optional<std::string>& identifier) const override {
        for (const auto& display : displays) {
            if (identifier && caseFolded(*identifier) == caseFolded(display.identifier)) return display;
        }
        return std::nullopt;
    }
    std::vector<DisplayGeometry> displays{routerDisplayAt("DISPLAY-A", 0), routerDisplayAt("DISPLAY-B", 1000)};
};

// Desktops 1 and 4 on display A, 2 and 3 on display B; A shows 1 (the
// active Space), B shows 3. Control+1 to Control+5 switch Desktops (there is
// no Desktop 5). The pointer rests on display A.
struct RouterWorld {
    // The callbacks handed out here capture this, so a world has to stay where it was built; tests
    // create it as a local and pass it by reference.
    RouterWorld() {
        setShortcuts(routerControlDigitShortcuts(5));
        resolver = DesktopShortcutIntentResolver::make({runtime, log, centers.distributed}, NativeDesktopShortcutResolver::reading(preferences));
        model->allSpaces = {d1, d2, d3, d4};
        model->currentSpaces = {d1, d3};
        model->selectedSpace = d1;
        auto relocator = std::make_shared<ActiveDisplayCursorRelocator>(
            log, displays,
            ActiveDisplayCursorRelocator::Providers{.cursorLocationProvider = [this] { return std::optional(cursor->location); },
                                                    .sourceDisplayFrameProvider = [](Point) { return std::optional<Rect>(); },
                                                    .cursorContextProvider = [this] { return cursor; },
                                                    .cursorWarp =
                                                        [this](Point point) {
                                                            // The warp is recorded and reported as successful,
                                                            // but the cursor field is left alone. After a
                                                            // relocation the pointer context therefore still
                                                            // names display A, and a test has to set cursor
                                                            // itself if it wants the pointer elsewhere.
                                                            warps.push_back(point);
                                                            return true;
                                                        }});
        // The token generator is seeded, so tokens repeat from run to run yet differ between
        // presses. The two counters tell a predicted switch (switchesAnnounced) from a finished
        // one (acceptances); a press that is cancelled after its prediction raises the first and
        // not the second.
        router = ConfiguredDesktopShortcutRouter::make({.runtime = runtime,
                                                        .log = log,
                                                        .intentResolver = resolver,
                                                        .layoutManager = model,
                                                        .cursorRelocator = relocator,
                                                        .displayGeometry = displays,
                                                        .eventSnapshotStore = store,
                                                        .onNativeSwitchWillBegin = [this] { ++switchesAnnounced; },
                                                        .onAccepted = [this] { ++acceptances; },
                                                        .tokens = std::make_shared<SeededUuidGenerator>(7),
                                                        .switchUnderWay = switches});
    }
    void setShortcuts(PlistMap dictionary) {
        // Replaces the whole dictionary, so shortcuts left out of the new one are gone. Calling it
        // after a press is how a test changes the configuration under a press that is already
        // pending.
        preferences->setValue(system_preferences::kSymbolicHotKeysDomain, system_preferences::kSymbolicHotKeysKey, PlistValue(std::move(dictionary)));
    }
    // A key-down carrying the snapshot the tap would attach now.
    RawDesktopShortcutKeyEvent keyDown(int desktop, std::uint64_t modifiers = kRouterControl) {
        // The snapshot is read from the store at the moment of the call and the timestamp is the
        // current simulated uptime. A test can thus build the event first and then alter the event
        // or the model, which makes the attached snapshot stale. Each event takes the next
        // sequence number, so no two events of a world share one.
        return {.keyCode = kRouterDigitKeyCodes[desktop - 1],
                .modifierFlagsRawValue = modifiers,
                .timestamp = runtime.uptime(),
                .eventSequence = ++sequence,
                .preEventSnapshot = store->snapshot()};
    }
    // The result says whether the router consumed the key-down, not whether a switch follows: a
    // rejected or absorbed press returns true as well.
    bool press(int desktop) { return router->recordRawKeyDown(keyDown(desktop)); }
    // The system shows Desktop 2 on display B and makes it active.
    void switchDisplayBToDesktop2() {
        // Changes the model alone. The router learns of it when the test calls
        // noteAuthoritativeSpaceChange, or by itself when the timer of the pending press fires and
        // looks at the current Spaces.
        model->currentSpaces = {d1, d2};
        model->selectedSpace = d2;
    }
    ActiveDesktopSelection selectionOf(const NativeSpaceInfo& space) const { return {space.key(), space.displayIdentifier}; }
    // Advances simulated time and runs the timers that fall due on the way, so limits such as 0.69
    // s against 0.71 s can be tested exactly and without real waiting.
    void wait(double seconds) { runtime.runMainLoopFor(seconds); }
    std::vector<std::string> traces(std::string_view event) const { return traceEvents(systemLog, event); }
    std::vector<std::string> cancellations() const { return traces("workspace.desktop-shortcut-intent.cancelled"); }

    // Members are initialised in the order they are declared, so runtime has to come before the
    // log, the centers, the model and the switches that take it or its clock. The log likewise
    // needs systemLog and sessionHealth in front of it.
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    std::shared_ptr<SimSystemPreferences> preferences = std::make_shared<SimSystemPreferences>();
    std::shared_ptr<DesktopShortcutIntentResolver> resolver;
    std::shared_ptr<FakeConfiguredDesktopShortcutRouting> model = std::make_shared<FakeConfiguredDesktopShortcutRouting>(runtime.clock());
    std::shared_ptr<RouterTestDisplays> displays = std::make_shared<RouterTestDisplays>();
    std::shared_ptr<ConfiguredDesktopShortcutEventSnapshotStore> store = std::make_shared<ConfiguredDesktopShortcutEventSnapshotStore>(ConfiguredDesktopShortcutSnapshot{});
    std::optional<CursorDisplayContext> cursor = CursorDisplayContext{Point{100, 100}, "DISPLAY-A", Rect(0, 0, 1000, 800)};
    std::vector<Point> warps;
    int switchesAnnounced = 0;
    int acceptances = 0;
    std::uint64_t sequence = 0;
    NativeSpaceInfo d1 = routerDesktopSpace(1, "DISPLAY-A");
    NativeSpaceInfo d2 = routerDesktopSpace(2, "DISPLAY-B");
    NativeSpaceInfo d3 = routerDesktopSpace(3, "DISPLAY-B");
    NativeSpaceInfo d4 = routerDesktopSpace(4, "DISPLAY-A");
    // Shared with the router and read directly by the tests. It takes its time from the simulated
    // uptime, so the lifetime of a switch runs out through wait().
    std::shared_ptr<UserDesktopSwitchUnderWay> switches = std::make_shared<UserDesktopSwitchUnderWay>([this] { return runtime.uptime(); });
    // Declared last and so released first, while the counters, the cursor and the runtime its
    // callbacks reach through this still exist.
    std::shared_ptr<ConfiguredDesktopShortcutRouter> router;
};

TEST(ConfiguredDesktopShortcutRouter, APromptSwitchIsConfirmedEarlyRoutedAndAcceptedWithThePointerMoved) {
    RouterWorld world;
    world.wait(1.0);
    ASSERT_TRUE(world.press(2));
    EXPECT_EQ(world.switchesAnnounced, 1);
    // Desktop 2 lives on display B, which shows Desktop 3 at the key-down, hence
    // replacedDesktop=3, although the active Space is Desktop 1 on display A.
    EXPECT_EQ(world.traces("workspace.desktop-shortcut-intent.awaiting-native-switch"),
              std::vector<std::string>{"event=workspace.desktop-shortcut-intent.awaiting-native-switch desktopNumber=2 replacedDesktop=3 "
                                       "sourceWindowEvidence=unavailable targetDisplay=DISPLAY-B"});

    world.switchDisplayBToDesktop2();
    EXPECT_TRUE(world.router->noteAuthoritativeSpaceChange(world.selectionOf(world.d2)));
    // 0.05 s is far short of the 0.7 s timer, so a confirmation seen here can come only from the
    // reported Space change.
    world.wait(0.05);
    EXPECT_EQ(world.traces("workspace.desktop-shortcut-intent.native-switch-confirmed").size(), 1u);
    ASSERT_EQ(world.model->routes.size(), 1u);
    EXPECT_EQ(world.model->routes[0].targetSpace, world.d2);
    // An activation and a Space change while the model routes belong to the route.
    EXPECT_TRUE(world.router->consumeActivationOwnership(world.selectionOf(world.d2)));
    EXPECT_TRUE(world.router->noteAuthoritativeSpaceChange(world.selectionOf(world.d2)));

    // Acceptance, the pointer move and the clearing of the pending press wait for this completion;
    // until then the route is merely handed over.
    world.model->completeLatestRoute(true);
    EXPECT_EQ(world.traces("workspace.desktop-shortcut-intent.accepted"),
              std::vector<std::string>{"event=workspace.desktop-shortcut-intent.accepted configurationSource=nativeMacOS cursorRelocated=true "
                                       "desktopNumber=2 displayIdentifier=DISPLAY-B"});
    EXPECT_EQ(world.acceptances, 1);
    ASSERT_EQ(world.warps.size(), 1u);
    // Display B starts at x = 1000, so this shows the pointer went to the display of the target
    // Desktop.
    EXPECT_GE(world.warps[0].x, 1000);
    EXPECT_FALSE(world.router->pending());
    EXPECT_EQ(world.router->snapshot().currentSpaces, world.model->currentSpaces) << "the store is refreshed after the route";

    // The 0.7 s attempt finds nothing to do.
    world.wait(1.0);
    EXPECT_EQ(world.model->routes.size(), 1u);
    EXPECT_TRUE(world.traces("workspace.desktop-shortcut-intent.rejected").empty());
}

TEST(ConfiguredDesktopShortcutRouter, WithoutASwitchTheFinalAttemptRejectsWithTheObservedTopology) {
    RouterWorld world;
    world.wait(1.0);
    ASSERT_TRUE(world.press(2));
    // 0.69 s is just inside the 0.7 s limit and the further 0.02 s brings the total to 0.71 s, so
    // the two waits bracket the final attempt.
    world.wait(0.69);
    EXPECT_TRUE(world.router->pending());
    world.wait(0.02);
    EXPECT_FALSE(world.router->pending());
    EXPECT_EQ(world.traces("workspace.desktop-shortcut-intent.rejected"),
              std::vector<std::string>{"event=workspace.desktop-shortcut-intent.rejected allTargetCount=1 currentSpaces=\"1@DISPLAY-A,3@DISPLAY-B\" "
                                       "desktopNumber=2 reason=postEventSnapshotMissingTarget"});
    EXPECT_TRUE(world.model->routes.empty());
    // A rejection leaves the model alone. Cancelling a pending press, in contrast, also tells the
    // model to cancel, as the tests with a count of 1 show.
    EXPECT_EQ(world.model->cancellations, 0);
}

TEST(ConfiguredDesktopShortcutRouter, TheSamePressAgainIsAbsorbedAndTheFirstKeepsItsTokenAndTimer) {
    RouterWorld world;
    world.wait(1.0);
    ASSERT_TRUE(world.press(2));
    const Uuid token = world.router->pending()->token;
    world.wait(0.3);
    EXPECT_TRUE(world.press(2));
    EXPECT_EQ(world.router->pending()->token, token);
    EXPECT_EQ(world.traces("workspace.desktop-shortcut-intent.awaiting-native-switch").size(), 1u);
    EXPECT_TRUE(world.cancellations().empty());

    // Confirmed by the first press's timer, 0.7 s after it.
    world.switchDisplayBToDesktop2();
    // 0.3 s and 0.41 s make 0.71 s since the first press but 0.41 s since the second. Had the
    // repeat restarted the timer, it would fire 1.0 s after the first press and no route would
    // exist yet.
    world.wait(0.41);
    EXPECT_EQ(world.model->routes.size(), 1u);
}

TEST(ConfiguredDesktopShortcutRouter, AnotherDesktopCancelsThePendingPressAndIsPredictedAnew) {
    RouterWorld world;
    world.wait(1.0);
    ASSERT_TRUE(world.press(2));
    const Uuid first = world.router->pending()->token;
    // Desktop 4 is on display A, which shows Desktop 1, so this press needs a switch of its own.
    // The old press is cancelled before the new one is predicted, and both predictions are
    // announced, which gives the count of 2 below.
    ASSERT_TRUE(world.press(4));
    EXPECT_EQ(world.cancellations(), std::vector<std::string>{"event=workspace.desktop-shortcut-intent.cancelled reason=newer-configured-shortcut"});
    EXPECT_EQ(world.model->cancellations, 1);
    ASSERT_TRUE(world.router->pending());
    EXPECT_NE(world.router->pending()->token, first);
    EXPECT_EQ(world.router->pending()->intent().desktopNumber, 4);
    EXPECT_EQ(world.switchesAnnounced, 2);
}

TEST(ConfiguredDesktopShortcutRouter, AStalePreEventSnapshotRejectsAndCancelsEvenTheSameDesktop) {
    struct Case {
        std::string name;
        std::function<void(RouterWorld&, RawDesktopShortcutKeyEvent&)> stale;
    };
    // The first press republished the snapshot at the same simulated instant, so moving the
    // timestamp back by 0.001 s puts the key-down before the capture. The NaN case matters because
    // every ordered comparison with NaN is false: a test for "captured later than the key" alone
    // would let it through.
    const std::vector<Case> cases{
        {"captured after the key-down", [](RouterWorld&, RawDesktopShortcutKeyEvent& event) { event.timestamp -= 0.001; }},
        {"a timestamp that is not a number", [](RouterWorld&, RawDesktopShortcutKeyEvent& event) { event.timestamp = std::nan(""); }},
        {"a Space change since", [](RouterWorld& world, RawDesktopShortcutKeyEvent&) { ++world.model->routeGeneration; }},
        {"a display layout change since", [](RouterWorld& world, RawDesktopShortcutKeyEvent&) { ++world.model->layoutGeneration; }},
        {"no snapshot", [](RouterWorld&, RawDesktopShortcutKeyEvent& event) { event.preEventSnapshot.reset(); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RouterWorld world;
        world.wait(1.0);
        ASSERT_TRUE(world.press(2));
        RawDesktopShortcutKeyEvent again = world.keyDown(2);
        // The change comes after the event was built, so the event still carries the old
        // generations while the model has moved on. Without it, this second press of Desktop 2
        // would be absorbed and the first would stay pending.
        test.stale(world, again);
        EXPECT_TRUE(world.router->recordRawKeyDown(again));
        EXPECT_EQ(world.traces("workspace.desktop-shortcut-intent.rejected"),
                  std::vector<std::string>{"event=workspace.desktop-shortcut-intent.rejected desktopNumber=2 reason=preEventSnapshotUnavailableOrStale"});
        EXPECT_EQ(world.cancellations(),
                  std::vector<std::string>{"event=workspace.desktop-shortcut-intent.cancelled reason=pre-event-snapshot-unavailable-or-stale"});
        EXPECT_FALSE(world.router->pending());
        // The count stays at 1 from the first press: a stale event is consumed but predicts no new
        // switch.
        EXPECT_EQ(world.switchesAnnounced, 1);
    }
}

TEST(ConfiguredDesktopShortcutRouter, AShortcutThePlannerRejectsIsStillConsumedAndOtherKeysAreNot) {
    RouterWorld world;
    world.wait(1.0);
    const int capturesBefore = world.model->captures;
    // There is no Desktop 5.
    EXPECT_TRUE(world.press(5));
    EXPECT_EQ(world.traces("workspace.desktop-shortcut-intent.rejected"),
              std::vector<std::string>{"event=workspace.desktop-shortcut-intent.rejected allTargetCount=0 currentSpaces=\"1@DISPLAY-A,3@DISPLAY-B\" "
                                       "desktopNumber=5 reason=desktopMissingOrAmbiguous"});
    EXPECT_FALSE(world.router->pending());
    // Option+2 is no Desktop shortcut: not consumed, but the snapshot is republished.
    EXPECT_FALSE(world.router->recordRawKeyDown(world.keyDown(2, kRouterOption)));
    // Both key-downs above caused one capture each, whether consumed or not, so the next event
    // starts from a fresh snapshot.
    EXPECT_EQ(world.model->captures, capturesBefore + 2);
    // Without the pointer's display the press is consumed and dropped.
    world.cursor.reset();
    EXPECT_TRUE(world.press(2));
    EXPECT_FALSE(world.router->pending());
    EXPECT_EQ(world.switchesAnnounced, 0);
}

TEST(ConfiguredDesktopShortcutRouter, ANativeNoOpClaimsOneActivationWithinItsLifetime) {
    RouterWorld world;
    world.wait(1.0);
    // Desktop 3 is already shown on display B.
    ASSERT_TRUE(world.press(3));
    const auto noOps = world.traces("workspace.desktop-shortcut-intent.native-noop");
    ASSERT_EQ(noOps.size(), 1u);
    // Only the start of the line is compared, since the token that follows is generated.
    EXPECT_TRUE(noOps[0].starts_with("event=workspace.desktop-shortcut-intent.native-noop desktopNumber=3 reason=target-already-visible token="));
    world.wait(0.5);
    EXPECT_TRUE(world.router->consumeActivationOwnership(world.selectionOf(world.d3)));
    EXPECT_FALSE(world.router->consumeActivationOwnership(world.selectionOf(world.d3))) << "a no-op is used up by one claim";

    ASSERT_TRUE(world.press(3));
    // 0.5 s was within the lifetime of the no-op and 0.8 s is beyond it. Expiry is noticed when an
    // activation asks for it, so the claim below both fails and writes the expiry trace.
    world.wait(0.8);
    EXPECT_FALSE(world.router->consumeActivationOwnership(world.selectionOf(world.d1)));
    const auto expired = world.traces("workspace.desktop-shortcut-intent.native-noop-expired");
    ASSERT_EQ(expired.size(), 1u);
    const std::string agePrefix = "event=workspace.desktop-shortcut-intent.native-noop-expired ageMilliseconds=";
    ASSERT_TRUE(expired[0].starts_with(agePrefix)) << expired[0];
    // stod stops at the first character that is not part of the number, so fields after the age do
    // no harm. The tolerance absorbs rounding in turning 0.8 s into milliseconds.
    EXPECT_NEAR(std::stod(expired[0].substr(agePrefix.size())), 800, 0.001);

    // A selection naming neither Space, or a changed topology, is not the no-op's.
    ASSERT_TRUE(world.press(3));
    EXPECT_FALSE(world.router->consumeActivationOwnership(world.selectionOf(world.d4)));
    ASSERT_TRUE(world.press(3));
    // Display B still shows Desktop 3, so the selection alone would fit. Display A now shows 4
    // instead of 1, and that is enough to refuse the claim.
    world.model->currentSpaces = {world.d4, world.d3};
    EXPECT_FALSE(world.router->consumeActivationOwnership(world.selectionOf(world.d3)));
}

TEST(ConfiguredDesktopShortcutRouter, OtherInputCancelsAPendingPressAndItsTimerLaterDoesNothing) {
    struct Case {
        std::string name;
        std::function<void(ConfiguredDesktopShortcutRouter&)> input;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"a click", [](ConfiguredDesktopShortcutRouter& router) { router.notePointingInput(); }, "pointing-input"},
        {"another key", [](ConfiguredDesktopShortcutRouter& router) { router.noteUnrelatedKeyboardInput(); }, "unrelated-keyboard-input"},
        {"a wake or display change", [](ConfiguredDesktopShortcutRouter& router) { router.noteTopologyOrSessionChange(); }, "topology-or-session-change"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RouterWorld world;
        world.wait(1.0);
        ASSERT_TRUE(world.press(2));
        test.input(*world.router);
        EXPECT_EQ(world.cancellations(), std::vector<std::string>{"event=workspace.desktop-shortcut-intent.cancelled reason=" + test.reason});
        EXPECT_EQ(world.model->cancellations, 1);
        // The system switches after all, so a timer that survived the cancellation would find
        // Desktop 2 shown and route it. Waiting 1.0 s passes the 0.7 s mark and shows it neither
        // routes nor rejects.
        world.switchDisplayBToDesktop2();
        world.wait(1.0);
        EXPECT_TRUE(world.model->routes.empty());
        EXPECT_TRUE(world.traces("workspace.desktop-shortcut-intent.rejected").empty());
    }
}

// The keys typed after a press wait while its switch is under way: from
// the key-down until its route ended, at once when the press is given up
// after the system switched, or when its lifetime is over (a change routed
// as any other is then visited, and the keys wait for that visit).
TEST(ConfiguredDesktopShortcutRouter, ThePressesSwitchIsUnderWayUntilItsDesktopIsTakenIn) {
    struct Case {
        std::string name;
        std::function<void(RouterWorld&)> afterThePress;
        bool underWayAfter;
    };
    const std::vector<Case> cases{
        {"routed, not yet accepted",
         [](RouterWorld& world) {
             world.switchDisplayBToDesktop2();
             EXPECT_TRUE(world.router->noteAuthoritativeSpaceChange(world.selectionOf(world.d2)));
             world.wait(0.05);
         },
         true},
        {"routed and accepted",
         [](RouterWorld& world) {
             world.switchDisplayBToDesktop2();
             EXPECT_TRUE(world.router->noteAuthoritativeSpaceChange(world.selectionOf(world.d2)));
             world.wait(0.05);
             world.model->completeLatestRoute(true);
         },
         false},
        {"another key before the system switched", [](RouterWorld& world) { world.router->noteUnrelatedKeyboardInput(); }, true},
        {"another key, then the system's change routed as any other",
         [](RouterWorld& world) {
             // Giving up the press does not stop the system from switching. The change then
             // belongs to no press, so the router returns false, and the switch still counts as
             // under way because its visit is yet to come.
             world.router->noteUnrelatedKeyboardInput();
             world.switchDisplayBToDesktop2();
             EXPECT_FALSE(world.router->noteAuthoritativeSpaceChange(world.selectionOf(world.d2)));
         },
         true},
        {"another key once the system switched",
         [](RouterWorld& world) {
             // The change is reported and the other key follows with no wait between them, so the
             // press is given up before it is routed. The system has already switched by then, and
             // the switch ends at once.
             world.switchDisplayBToDesktop2();
             EXPECT_TRUE(world.router->noteAuthoritativeSpaceChange(world.selectionOf(world.d2)));
             world.router->noteUnrelatedKeyboardInput();
         },
         false},
        {"no switch within its lifetime", [](RouterWorld& world) { world.wait(0.71); }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RouterWorld world;
        world.wait(1.0);
        ASSERT_TRUE(world.press(2));
        // The switch runs from the active Space, Desktop 1 on display A, to the target Desktop 2.
        // It does not start from Desktop 3, the one being replaced on display B.
        EXPECT_EQ(world.switches->current(), (std::optional<UserDesktopSwitch>{{world.d1.key(), world.d2.key()}}));
        test.afterThePress(world);
        EXPECT_EQ(world.switches->current().has_value(), test.underWayAfter);
    }
}

TEST(ConfiguredDesktopShortcutRouter, ASpaceChangeOfAnotherDisplayCancelsWhileAnUnchangedTopologyKeepsWaiting) {
    RouterWorld world;
    world.wait(1.0);
    ASSERT_TRUE(world.press(2));
    // Reported before the system switched: the press keeps waiting.
    EXPECT_TRUE(world.router->noteAuthoritativeSpaceChange(world.selectionOf(world.d1)));
    world.wait(0.05);
    EXPECT_TRUE(world.router->pending());
    EXPECT_TRUE(world.model->routes.empty());

    // Display A changed instead.
    world.model->currentSpaces = {world.d4, world.d3};
    world.model->selectedSpace = world.d4;
    EXPECT_FALSE(world.router->noteAuthoritativeSpaceChange(world.selectionOf(world.d4)));
    EXPECT_EQ(world.cancellations(), std::vector<std::string>{"event=workspace.desktop-shortcut-intent.cancelled reason=authoritative-topology-mismatch"});
    EXPECT_FALSE(world.router->pending());
}

TEST(ConfiguredDesktopShortcutRouter, AChangedConfigurationNeitherMovesThePointerNorAccepts) {
    RouterWorld world;
    world.wait(1.0);
    ASSERT_TRUE(world.press(2));
    world.switchDisplayBToDesktop2();
    ASSERT_TRUE(world.router->noteAuthoritativeSpaceChange(world.selectionOf(world.d2)));
    world.wait(0.05);
    ASSERT_EQ(world.model->routes.size(), 1u);

    // The route is already running when Control+2 becomes Control+Option+2. Even a successful
    // completion then counts for nothing except ending the press.
    world.setShortcuts(routerControlDigitShortcuts(5, kRouterControl | kRouterOption));
    world.model->completeLatestRoute(true);
    EXPECT_TRUE(world.warps.empty());
    EXPECT_TRUE(world.traces("workspace.desktop-shortcut-intent.accepted").empty());
    EXPECT_EQ(world.acceptances, 0);
    EXPECT_FALSE(world.router->pending());
}

TEST(ConfiguredDesktopShortcutRouter, AnActivationAfterAConfigurationChangeCancelsTheAwaitingPress) {
    RouterWorld world;
    world.wait(1.0);
    ASSERT_TRUE(world.press(2));
    world.setShortcuts(routerControlDigitShortcuts(5, kRouterControl | kRouterOption));
    // The selection is the Space that was active all along, so nothing but the changed shortcuts
    // can be the cause of the cancellation.
    EXPECT_FALSE(world.router->consumeActivationOwnership(world.selectionOf(world.d1)));
    EXPECT_EQ(world.cancellations(), std::vector<std::string>{"event=workspace.desktop-shortcut-intent.cancelled reason=configuration-changed"});
}

TEST(ConfiguredDesktopShortcutRouter, AHandedRouteOwnsOnlyChangesThatKeepItsTopology) {
    RouterWorld world;
    world.wait(1.0);
    ASSERT_TRUE(world.press(2));
    world.switchDisplayBToDesktop2();
    // No Space change is reported in this test. The timer fires at 0.7 s, finds Desktop 2 on
    // display B and hands over the route by itself.
    world.wait(0.7);
    ASSERT_EQ(world.model->routes.size(), 1u);
    EXPECT_FALSE(world.router->consumeActivationOwnership(world.selectionOf(world.d4)));
    // The target Desktop 2 is still shown, but display A went from 1 to 4. A handed route is tied
    // to the Spaces of both displays, so this ends it.
    world.model->currentSpaces = {world.d4, world.d2};
    EXPECT_FALSE(world.router->noteAuthoritativeSpaceChange(world.selectionOf(world.d4)));
    EXPECT_EQ(world.cancellations(), std::vector<std::string>{"event=workspace.desktop-shortcut-intent.cancelled reason=handed-route-topology-mismatch"});
    // A completion for a press that is no longer pending does nothing.
    world.model->completeLatestRoute(true);
    EXPECT_EQ(world.acceptances, 0);
}

TEST(ConfiguredDesktopShortcutRouter, WhenIdleTheModelDecidesWhetherASpaceChangeIsARunningRoutes) {
    RouterWorld world;
    // With no press pending, the router passes the selection to the model and returns the model's
    // answer. An activation is refused in the same state, even with that answer still set to true.
    world.model->consumeAnswer = true;
    EXPECT_TRUE(world.router->noteAuthoritativeSpaceChange(world.selectionOf(world.d1)));
    EXPECT_EQ(world.model->consumedSelections, (std::vector<std::optional<ActiveDesktopSelection>>{world.selectionOf(world.d1)}));
    EXPECT_FALSE(world.router->consumeActivationOwnership(world.selectionOf(world.d1)));
}

}  // namespace
}  // namespace corvane::testing
