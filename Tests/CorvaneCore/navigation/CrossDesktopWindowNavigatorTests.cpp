/*
 * Exercises the route from a picked search result to its window on another Desktop.
 * CrossDesktopWindowNavigator::open resolves the result to a target, chooses a plan, and then
 * focuses a Desktop already shown, activates the application, or posts the Desktop's shortcut once
 * no physical modifier is held. One second after the chord it checks the arrival and falls back to
 * activation if nothing moved. The fakes write to one call list and time runs on VirtualMainQueue,
 * so the tests can compare the order and moment of steps across collaborators.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/navigation/CrossDesktopWindowNavigator.hpp"
#include "CorvaneCore/navigation/CrossDesktopWindowSelectionPlan.hpp"
#include "CorvaneCore/navigation/CrossDesktopWindowTargets.hpp"
#include "CorvaneCore/navigation/KeyChordPoster.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;

constexpr std::uint64_t kControl = modifier_flag::kControl;
constexpr std::uint64_t kShift = modifier_flag::kShift;
constexpr std::uint64_t kCommand = modifier_flag::kCommand;
// The Desktop active at the start and the one the target lies on; the arrival check compares these
// keys.
const std::string kSourceKey = "display:any|space-uuid:ONE";
const std::string kTargetKey = "display:any|space-uuid:TWO";
const DesktopShortcutBinding kControl2{19, kControl, "Control+2"};

// Plays the profile side of the navigation. NavigatorWorld adds posted chords and activations to
// the same calls list, which lets a test see that staging came before the chord.
class RecordingTargets final : public CrossDesktopWindowTargets {
public:
    CrossDesktopWindowTarget crossDesktopWindowTarget(const DesktopWindowSearchItem&) override {
        // Recorded before the throw, so a failed resolve still shows up in the list.
        calls.push_back("resolve");
        if (failure) throw *failure;
        return target;
    }
    void stageDesktopArrival(const CrossDesktopWindowTarget&) override { calls.push_back("stage"); }
    void prepareActivation(const CrossDesktopWindowTarget&) override { calls.push_back("prepare"); }
    std::string focusBackLayerWindowOnVisibleDesktop(const CrossDesktopWindowTarget&) override {
        calls.push_back("back-layer");
        return "Switching to the window's layer.";
    }

    // Returned for whatever item is opened; tests change its fields before open to steer the plan.
    CrossDesktopWindowTarget target{.nativeSpaceID = kTargetKey, .desktopNumber = 2, .trackingID = *Uuid::fromString("00000000-0000-0000-0000-0000000000A1"), .pid = 42,
                                    .layerID = *Uuid::fromString("00000000-0000-0000-0000-0000000000B2"),
                                    .workAreaID = 1, .isInActiveLayer = true};
    std::optional<WindowError> failure;
    std::vector<std::string> calls;
};

// The main thread's delayed blocks in virtual time, run by the test.
struct VirtualMainQueue {
    struct Entry {
        double due;
        int order;
        std::function<void()> block;
    };
    // The delay counts from the virtual now, and order lets blocks due at the same time run in the
    // order they were scheduled.
    void schedule(double delay, std::function<void()> block) { entries.push_back({now + delay, next++, std::move(block)}); }
    // Takes an absolute time, not a step. While a block runs, now is its own due time: one due at
    // 0.1 that schedules another after 1 s adds an entry at 1.1, which the same call still runs if
    // time reaches that far.
    void advanceTo(double time) {
        while (true) {
            auto due = std::ranges::min_element(entries, [](const Entry& a, const Entry& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
            // Sums of decimal delays can land a hair above the intended time; the 1e-9 keeps a
            // block meant for 0.3 from being missed by advanceTo(0.3). An empty list ends the loop
            // before due is dereferenced.
            if (due == entries.end() || due->due > time + 1e-9) break;
            now = due->due;
            // Moved out and erased before it runs, because the block may call schedule, whose
            // push_back can invalidate due.
            auto block = std::move(due->block);
            entries.erase(due);
            block();
        }
        now = time;
    }
    double now = 0;
    int next = 0;
    std::vector<Entry> entries;
};

// The environment's callbacks read these fields when called, so a test can change modifiers, the
// active Desktop or the bindings between two advances. They capture this, so the world has to
// outlive the navigator.
struct NavigatorWorld {
    NavigatorWorld() : runtime(deterministicTestOptions(testSeed())) {}

    std::shared_ptr<CrossDesktopWindowNavigator> make() {
        CrossDesktopWindowNavigator::Environment environment{
            .bindings = [this] { return bindings; },
            .secureInputEnabled = [this] { return secureInput; },
            .physicalModifiersHeld = [this] { return queue.now < modifiersReleasedAt; },
            .activeDesktopKey = [this] { return activeKey; },
            .showingDesktopKeys = [this] { return showing; },
            .desktopSwitchInProgress = [this] { return switchInProgress; },
            .postChord =
                [this](const DesktopShortcutBinding& binding) {
                    // Time is written in whole hundredths of a second, rounded: a chord at 0.10 s
                    // reads "at 10".
                    targets->calls.push_back("post " + binding.display + " at " + std::to_string(static_cast<int>(queue.now * 100 + 0.5)));
                },
            .activateApplication = [this](std::int32_t pid) { targets->calls.push_back("activate " + std::to_string(pid)); },
            .schedule = [this](double delay, std::function<void()> block) { queue.schedule(delay, std::move(block)); },
        };
        return CrossDesktopWindowNavigator::make(targets, std::move(environment), log);
    }
    std::vector<std::string> traces(std::string_view event) const { return traceEvents(systemLog, event); }

    DeterministicRuntime runtime;
    RecordingSystemLog systemLog;
    SessionHealthMonitor health;
    // Built from the runtime's clock, systemLog and health, so it must stay declared after them.
    AppLog log{runtime.clock(), systemLog, health};
    std::shared_ptr<RecordingTargets> targets = std::make_shared<RecordingTargets>();
    VirtualMainQueue queue;
    std::map<int, DesktopShortcutBinding> bindings{{2, kControl2}};
    bool secureInput = false;
    // Modifiers count as held while the queue's time is below this; with 0 none are held from the
    // start.
    double modifiersReleasedAt = 0;
    std::optional<std::string> activeKey = kSourceKey;
    std::set<std::string> showing{kSourceKey};
    bool switchInProgress = false;
    DesktopWindowSearchItem item{.nativeSpaceID = kTargetKey, .workAreaID = 1, .desktopNumber = 2};
};

TEST(CrossDesktopWindowSelectionPlan, isChosenFromTheDesktopItsBindingAndSecureInput) {
    const CrossDesktopWindowTarget desktop2{.nativeSpaceID = kTargetKey, .desktopNumber = 2};
    CrossDesktopWindowTarget shown = desktop2;
    shown.isVisibleOnAnotherDisplay = true;
    CrossDesktopWindowTarget desktop17 = desktop2;
    desktop17.desktopNumber = 17;
    // Desktop 17 gets a binding too, so its refusal comes from the Desktop number and not from a
    // lack of one.
    const std::map<int, DesktopShortcutBinding> control2{{2, kControl2}, {17, kControl2}};
    struct Case {
        const char* name;
        CrossDesktopWindowTarget target;
        std::map<int, DesktopShortcutBinding> bindings;
        bool secureInput;
        CrossDesktopWindowSelectionPlan expected;
    };
    // Visibility on another display wins over a usable shortcut, while secure input rules the
    // shortcut out. A binding must also have at least one modifier and no bits beyond the shortcut
    // modifiers.
    const std::vector<Case> cases{
        {"visible on another display, even with a shortcut", shown, control2, false, CrossDesktopWindowSelectionPlan::focusVisibleDesktop()},
        {"secure keyboard input swallows the chord", desktop2, control2, true, CrossDesktopWindowSelectionPlan::activateApplication()},
        {"Desktop 17 has no system shortcut", desktop17, control2, false, CrossDesktopWindowSelectionPlan::activateApplication()},
        {"no binding for the Desktop", desktop2, {{1, kControl2}}, false, CrossDesktopWindowSelectionPlan::activateApplication()},
        {"no bindings at all", desktop2, {}, false, CrossDesktopWindowSelectionPlan::activateApplication()},
        {"a modifier bit outside the shortcut modifiers", desktop2, {{2, {19, kControl | modifier_flag::kCapsLock, "x"}}}, false,
         CrossDesktopWindowSelectionPlan::activateApplication()},
        {"no modifiers", desktop2, {{2, {19, 0, "2"}}}, false, CrossDesktopWindowSelectionPlan::activateApplication()},
        {"a usable shortcut", desktop2, control2, false, CrossDesktopWindowSelectionPlan::switchByShortcut(kControl2)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(CrossDesktopWindowSelectionPlan::choose(testCase.target, testCase.bindings, testCase.secureInput), testCase.expected);
    }
}

TEST(KeyChordPoster, pressesModifiersInTableOrderAndReleasesThemInReverse) {
    // Each modifier event carries the flags as they stand after it: pressing 56 gives Shift,
    // pressing 55 adds Command, releasing 55 leaves Shift, and releasing 56 leaves 0. Key 18 goes
    // down and up while both are held, and the second argument reappears unchanged in each event.
    const auto events = KeyChordPoster::events({18, kCommand | kShift, "Command+Shift+1"}, 7);
    EXPECT_THAT(events, ElementsAre(SyntheticKeyboardEvent{56, true, kShift, 7}, SyntheticKeyboardEvent{55, true, kShift | kCommand, 7},
                                    SyntheticKeyboardEvent{18, true, kShift | kCommand, 7}, SyntheticKeyboardEvent{18, false, kShift | kCommand, 7},
                                    SyntheticKeyboardEvent{55, false, kShift, 7}, SyntheticKeyboardEvent{56, false, 0, 7}));
}

TEST(CrossDesktopWindowNavigator, postsTheChordAtOnceAndStopsWhenTheDesktopArrived) {
    NavigatorWorld world;
    const auto navigator = world.make();

    EXPECT_EQ(navigator->open(world.item), "Going to Desktop 2.");
    // The Desktop changes before the queue runs, so the check at 1 s finds the target active;
    // advancing to 2 goes past that check.
    world.activeKey = kTargetKey;
    world.queue.advanceTo(2);

    EXPECT_THAT(world.targets->calls, ElementsAre("resolve", "stage", "post Control+2 at 0"));
    EXPECT_THAT(world.traces("find-windows.other-desktop-selected"),
                ElementsAre("event=find-windows.other-desktop-selected backLayer=false desktopNumber=2 plan=switchByShortcut"));
    EXPECT_TRUE(world.traces("find-windows.shortcut-switch-timed-out").empty());
}

TEST(CrossDesktopWindowNavigator, waitsForHeldModifiersInStepsAndGivesUpAtThreeTenths) {
    {
        SCOPED_TRACE("released at 0.09 s: posted on the first re-check that finds none");
        NavigatorWorld world;
        world.modifiersReleasedAt = 0.09;
        const auto navigator = world.make();
        navigator->open(world.item);
        // Stops at 0.5 s, ahead of the arrival check due at 1.1 s, so the list ends with the
        // chord.
        world.queue.advanceTo(0.5);
        EXPECT_THAT(world.targets->calls, ElementsAre("resolve", "stage", "post Control+2 at 10"));
    }
    {
        SCOPED_TRACE("still held: the application is activated at 0.3 s, without a trace");
        NavigatorWorld world;
        world.modifiersReleasedAt = 10;
        const auto navigator = world.make();
        navigator->open(world.item);
        world.queue.advanceTo(0.29);
        EXPECT_THAT(world.targets->calls, ElementsAre("resolve", "stage"));
        world.queue.advanceTo(0.3);
        EXPECT_THAT(world.targets->calls, ElementsAre("resolve", "stage", "prepare", "activate 42"));
        // No chord was posted, so there is no arrival to check: running on to 3 s must not add a
        // second activation.
        world.queue.advanceTo(3);
        EXPECT_EQ(world.targets->calls.size(), 4u);
        EXPECT_TRUE(world.traces("find-windows.shortcut-switch-timed-out").empty());
    }
}

TEST(CrossDesktopWindowNavigator, checksTheArrivalOneSecondAfterTheChord) {
    struct Case {
        const char* name;
        std::optional<std::string> activeAtCheck;
        std::set<std::string> showingAtCheck;
        bool switchInProgress;
        std::vector<std::string> expectedCalls;
        std::string expectedTrace;
    };
    const std::vector<std::string> posted{"resolve", "stage", "post Control+2 at 0"};
    auto with = [&](std::vector<std::string> more) {
        auto calls = posted;
        calls.insert(calls.end(), more.begin(), more.end());
        return calls;
    };
    // The fallback needs the source Desktop still active, the target not shown, and no switch
    // being routed. Leaving for a third Desktop or a switch in progress skips it with a reason in
    // the trace; an empty expectedTrace means neither event may appear.
    const std::vector<Case> cases{
        {"arrived", kTargetKey, {kTargetKey}, false, posted, ""},
        {"shown on another display", kSourceKey, {kSourceKey, kTargetKey}, false, posted, ""},
        {"unchanged: timed out, the application is activated", kSourceKey, {kSourceKey}, false, with({"prepare", "activate 42"}),
         "event=find-windows.shortcut-switch-timed-out desktopNumber=2"},
        {"the user went elsewhere", "display:any|space-uuid:THREE", {}, false, posted,
         "event=find-windows.shortcut-fallback-skipped desktopNumber=2 reason=user-moved"},
        {"a Desktop shortcut of the user is being routed", kSourceKey, {kSourceKey}, true, posted,
         "event=find-windows.shortcut-fallback-skipped desktopNumber=2 reason=switch-in-progress"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        NavigatorWorld world;
        const auto navigator = world.make();
        navigator->open(world.item);
        world.queue.advanceTo(0.99);
        // Nothing is added before the second is up. The fields are changed after this point to
        // show that the check reads the state at 1.0 s, not the state at open.
        EXPECT_EQ(world.targets->calls, posted);
        world.activeKey = testCase.activeAtCheck;
        world.showing = testCase.showingAtCheck;
        world.switchInProgress = testCase.switchInProgress;
        world.queue.advanceTo(1.0);
        EXPECT_EQ(world.targets->calls, testCase.expectedCalls);
        std::vector<std::string> traced;
        for (const auto& event : {"find-windows.shortcut-switch-timed-out", "find-windows.shortcut-fallback-skipped"}) {
            for (auto& line : world.traces(event)) traced.push_back(std::move(line));
        }
        EXPECT_EQ(traced, testCase.expectedTrace.empty() ? std::vector<std::string>{} : std::vector<std::string>{testCase.expectedTrace});
    }
}

TEST(CrossDesktopWindowNavigator, aSecondOpenStopsTheStepsOfTheFirst) {
    NavigatorWorld world;
    world.modifiersReleasedAt = 0.05;
    const auto navigator = world.make();
    navigator->open(world.item);
    world.queue.advanceTo(0.02);
    // The first open could have posted soon after 0.05 s; holding the modifiers longer keeps it
    // waiting when the second open starts at 0.03 s.
    world.modifiersReleasedAt = 10;
    world.targets->target.desktopNumber = 3;
    world.bindings = {{3, {20, kControl, "Control+3"}}};
    world.queue.advanceTo(0.03);
    navigator->open(world.item);
    // With the release at 0.1 s the second open posts at 0.11 s and, since the active Desktop
    // stays the source, falls back at 1.11 s. If steps of the first were still alive, they could
    // add a Control+2 chord, another activation or a second timeout trace.
    world.modifiersReleasedAt = 0.1;
    world.queue.advanceTo(5);

    EXPECT_THAT(world.targets->calls, ElementsAre("resolve", "stage", "resolve", "stage", "post Control+3 at 11", "prepare", "activate 42"));
    EXPECT_EQ(navigator->generation(), 2u);
    EXPECT_EQ(world.traces("find-windows.shortcut-switch-timed-out").size(), 1u);
}

TEST(CrossDesktopWindowNavigator, activatesWithoutAChordAndHandlesShownDesktopsDirectly) {
    {
        SCOPED_TRACE("secure input: staged, prepared, activated; still going to the Desktop");
        NavigatorWorld world;
        world.secureInput = true;
        world.targets->target.isInActiveLayer = false;
        // The navigator is a temporary and the queue is not advanced, so the calls listed below
        // are made inside open itself.
        EXPECT_EQ(world.make()->open(world.item), "Going to Desktop 2.");
        EXPECT_THAT(world.targets->calls, ElementsAre("resolve", "stage", "prepare", "activate 42"));
        EXPECT_THAT(world.traces("find-windows.other-desktop-selected"),
                    ElementsAre("event=find-windows.other-desktop-selected backLayer=true desktopNumber=2 plan=activateApplication"));
    }
    {
        SCOPED_TRACE("shown on another display, active layer: no staging, no chord");
        NavigatorWorld world;
        world.targets->target.isVisibleOnAnotherDisplay = true;
        EXPECT_EQ(world.make()->open(world.item), "Going to Desktop 2.");
        // A Desktop already shown has no arrival to wait for, so nothing is staged, yet the
        // message stays the same.
        EXPECT_THAT(world.targets->calls, ElementsAre("resolve", "prepare", "activate 42"));
    }
    {
        SCOPED_TRACE("shown on another display, back layer: the layer switch");
        NavigatorWorld world;
        world.targets->target.isVisibleOnAnotherDisplay = true;
        world.targets->target.isInActiveLayer = false;
        // The text comes from focusBackLayerWindowOnVisibleDesktop and is passed on to the caller.
        EXPECT_EQ(world.make()->open(world.item), "Switching to the window's layer.");
        EXPECT_THAT(world.targets->calls, ElementsAre("resolve", "back-layer"));
    }
}

TEST(CrossDesktopWindowNavigator, aResultThatCannotBeResolvedDoesNothingElse) {
    NavigatorWorld world;
    world.targets->failure = WindowError::ambiguousFocusedWindow("selected window is no longer available");
    const auto navigator = world.make();
    EXPECT_THROW(navigator->open(world.item), WindowError);
    // Gives a scheduled step the chance to show itself: there must be none, and the generation
    // stays 0 because a failed resolve does not raise it.
    world.queue.advanceTo(5);
    EXPECT_THAT(world.targets->calls, ElementsAre("resolve"));
    EXPECT_EQ(navigator->generation(), 0u);
}

}  // namespace
}  // namespace corvane::testing
