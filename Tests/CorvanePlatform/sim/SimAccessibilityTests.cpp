/*
 * Drives the simulated accessibility interface the way a client would and checks the answers,
 * above all the awkward ones: dead elements, time-outs, injected faults, odd batch results and
 * window numbers that disagree. A test usually changes the simulated desktop through world(), then
 * reads or writes through ax() and compares the answer with what the desktop now holds. Windows
 * are named by title, and the fixture turns a title into a window number and that into an element.
 * Time is the runtime's simulated clock, so a time-out is measured as a difference of uptime.
 * Settings made on the desktop last for the rest of the test, so the order of steps matters.
 */
#include "SimDesktopFixture.hpp"

#include <functional>

namespace corvane::testing {
namespace {

using namespace std::string_literals;

// Drops the value and keeps the outcome, so that calls with different value types can share the
// one signature everyCall() needs.
template <class T>
AXError errorOf(const std::expected<T, AXError>& answer) {
    return answer ? AXError::success : answer.error();
}

// Every kind of call on one element, reduced to the error it answers.
std::vector<std::pair<std::string, std::function<AXError(Accessibility&, const AXElement&)>>> everyCall() {
    // The batch read carries its error in the answer, and write and raise return an AXError
    // directly, so these three bypass errorOf. The labels are printed when an expectation fails,
    // which tells the calls apart inside a loop.
    return {
        {"pid", [](Accessibility& ax, const AXElement& e) { return errorOf(ax.pid(e)); }},
        {"read AXRole", [](Accessibility& ax, const AXElement& e) { return errorOf(ax.copyAttributeValue(e, "AXRole")); }},
        {"read AXPosition", [](Accessibility& ax, const AXElement& e) { return errorOf(ax.copyAttributeValue(e, "AXPosition")); }},
        {"batch read", [](Accessibility& ax, const AXElement& e) { return ax.copyMultipleAttributeValues(e, {"AXRole", "AXTitle"}).error; }},
        {"settable", [](Accessibility& ax, const AXElement& e) { return errorOf(ax.isAttributeSettable(e, "AXSize")); }},
        {"write", [](Accessibility& ax, const AXElement& e) { return ax.setAttributeValue(e, "AXPosition", Point{10, 30}); }},
        {"raise", [](Accessibility& ax, const AXElement& e) { return ax.performAction(e, "AXRaise"); }},
    };
}

TEST_F(SimDesktopTest, ClosedWindowElementFailsEveryCallWithInvalidElementYetStaysEqualToItsCopies) {
    // Both elements are taken while the window is open and compared after it closed. Equality and
    // hash must not depend on the window being alive, or an element used as a key in a hash
    // container could not be found again to be removed.
    const auto before = element("News");
    const auto copy = before;
    world().closeWindow(number("News"));

    EXPECT_EQ(copy, before);
    EXPECT_EQ(std::hash<AXElement>{}(copy), std::hash<AXElement>{}(before));
    for (const auto& [call, perform] : everyCall()) {
        EXPECT_EQ(perform(ax(), copy), AXError::invalidUIElement) << call;
    }
    // The private lookup is a separate function with its own answer type, so everyCall() does not
    // cover it and it is checked by hand.
    auto lookup = ax().lookUpPrivateWindowNumberFunction();
    ASSERT_TRUE(lookup);
    EXPECT_EQ((*lookup)(copy).error, AXError::invalidUIElement);
    // The application element outlives its window: reading the list still succeeds, and it has
    // shrunk from two windows to Start alone.
    const auto windows = ax().copyAttributeValue(ax().applicationElement(pid("Safari")), "AXWindows");
    ASSERT_TRUE(windows);
    EXPECT_EQ(*windows, PlistValue::list({element("Start")}));
}

TEST_F(SimDesktopTest, UnresponsiveApplicationAnswersCannotCompleteOnlyOnceTheMessagingTimeoutPassed) {
    // A time-out set on the system-wide element is the process-wide default, here 0.1 seconds of
    // simulated time.
    ASSERT_EQ(ax().setMessagingTimeout(ax().systemWideElement(), 0.1), AXError::success);
    world().injectApplicationFault(pid("Safari"), {.timesOut = true});
    for (const auto& [call, perform] : everyCall()) {
        // The clock is read anew for every call, so each one must use up the full 0.1 seconds by
        // itself. Fetching element("Start") falls inside the measured span and therefore must not
        // advance the clock.
        const double start = runtime.uptime();
        EXPECT_EQ(perform(ax(), element("Start")), AXError::cannotComplete) << call;
        EXPECT_DOUBLE_EQ(runtime.uptime() - start, 0.1) << call;
    }
    // An element's own time-out wins over the process-wide one; the other
    // application still answers at once.
    ASSERT_EQ(ax().setMessagingTimeout(element("News"), 0.5), AXError::success);
    // News belongs to the same hanging application as Start, so the wait of 0.5 instead of 0.1 can
    // only come from the time-out set on the element.
    double start = runtime.uptime();
    EXPECT_EQ(ax().copyAttributeValue(element("News"), "AXTitle").error(), AXError::cannotComplete);
    EXPECT_DOUBLE_EQ(runtime.uptime() - start, 0.5);
    // Notes belongs to TextEdit, which has no fault. The comparison is exact because the clock
    // must not move at all.
    start = runtime.uptime();
    EXPECT_EQ(ax().copyAttributeValue(element("Notes"), "AXTitle"), PlistValue("Notes"));
    EXPECT_EQ(runtime.uptime(), start);
}

TEST_F(SimDesktopTest, InjectedFaultHitsOnlyItsCallAndAttributeAndRunsOut) {
    // The fault is narrowed by call, attribute name and window, and remainingUses lets it strike
    // once. The first AXSubrole read of Start uses it up, so the same read at the end of the test
    // gets the real value again.
    world().injectWindowFault(number("Start"),
                              {.call = AXCall::read, .name = "AXSubrole"s, .error = AXError::attributeUnsupported, .remainingUses = 1});
    EXPECT_EQ(ax().copyAttributeValue(element("Start"), "AXSubrole").error(), AXError::attributeUnsupported);
    EXPECT_EQ(ax().copyAttributeValue(element("Start"), "AXTitle"), PlistValue("Start"));
    EXPECT_EQ(ax().copyAttributeValue(element("News"), "AXSubrole"), PlistValue("AXStandardWindow"));
    EXPECT_EQ(ax().copyAttributeValue(element("Start"), "AXSubrole"), PlistValue("AXStandardWindow"));
}

TEST_F(SimDesktopTest, BatchReadAnswersAsTheApplicationIsConfigured) {
    // One row of the table: configure changes the application, error and values are what the batch
    // read must then answer. An empty optional in values means that no array came back, which is
    // not the same as an empty array.
    struct Case {
        std::string name;
        std::function<void(SimApplication&)> configure;
        AXError error;
        std::optional<PlistList> values;
    };
    // The window has no AXUnknown, so the third name supplies the failing entry. Results are
    // matched to names by position, which is why the order here fixes the order in every expected
    // list.
    const std::vector<std::string> names{"AXRole", "AXSubrole", "AXUnknown"};
    const std::vector<Case> cases{
        {"one entry per name, a failed one null", [](SimApplication&) {}, AXError::success,
         PlistList{"AXWindow", "AXStandardWindow", PlistNull{}}},
        {"failed entry as an error value", [](SimApplication& app) { app.batchEntryFailure = SimBatchEntryFailure::errorValue; },
         AXError::success, PlistList{"AXWindow", "AXStandardWindow", AXError::attributeUnsupported}},
        {"whole call refused",
         [](SimApplication& app) {
             // The mode makes the call fail as a whole and batchError picks the error it answers.
             // No single entry is reported then, not even for the two attributes that exist.
             app.batchMode = SimBatchMode::failsWithError;
             app.batchError = AXError::illegalArgument;
         },
         AXError::illegalArgument, std::nullopt},
        {"success without an array", [](SimApplication& app) { app.batchMode = SimBatchMode::answersWithoutArray; }, AXError::success,
         std::nullopt},
        {"truncated array", [](SimApplication& app) { app.batchMode = SimBatchMode::dropsLastEntry; }, AXError::success,
         PlistList{"AXWindow", "AXStandardWindow"}},
        {"attribute that fails inside the batch",
         [](SimApplication& app) { app.faults.push_back({.call = AXCall::read, .name = "AXRole"s, .error = AXError::cannotComplete}); },
         AXError::success, PlistList{PlistNull{}, "AXStandardWindow", PlistNull{}}},
    };
    for (const auto& testCase : cases) {
        world().configureApplication(pid("Safari"), [&](SimApplication& app) {
            // All rows share one application, so the defaults are restored before the row's own
            // change. Without this the last row would inherit errorValue from the second row and
            // dropsLastEntry from the fifth, and would answer two entries instead of three.
            app.batchMode = SimBatchMode::answers;
            app.batchEntryFailure = SimBatchEntryFailure::null;
            app.faults.clear();
            testCase.configure(app);
        });
        // Error and values are checked separately because success does not promise a full array:
        // the truncated row answers success with two values for three names.
        const auto result = ax().copyMultipleAttributeValues(element("Start"), names);
        EXPECT_EQ(result.error, testCase.error) << testCase.name;
        EXPECT_EQ(result.values, testCase.values) << testCase.name;
    }
}

TEST_F(SimDesktopTest, ElementOfARecycledWindowReportsAnotherProcess) {
    // The override changes what this one window's element reports as its pid. Start and the
    // application element still answer Safari's pid, so a caller can notice the mismatch by
    // comparing them.
    world().configureWindow(number("News"), [&](SimWindow& window) { window.reportedPID = pid("TextEdit"); });
    EXPECT_EQ(ax().pid(element("News")), pid("TextEdit"));
    EXPECT_EQ(ax().pid(element("Start")), pid("Safari"));
    EXPECT_EQ(ax().pid(ax().applicationElement(pid("Safari"))), pid("Safari"));
}

TEST_F(SimDesktopTest, RelaunchUnderTheSamePidGivesANewStartTimeAndLeavesOldElementsInvalid) {
    auto& processes = *services.processServices;
    const auto safari = pid("Safari");
    // Element, start time and application record are all captured before the quit, since they are
    // the old process's side of the comparisons below.
    const auto oldElement = element("Start");
    const auto oldStart = processes.startTime(safari);
    const auto oldApplication = services.applications->application(safari);
    ASSERT_TRUE(oldStart);
    EXPECT_EQ(processes.startTime(safari), oldStart) << "one process keeps one start time";

    // Between quitting and relaunching the pid has no process, and its start time is empty rather
    // than the last known one.
    world().quitApplication(safari);
    EXPECT_EQ(processes.startTime(safari), std::nullopt);
    // The pid is passed explicitly to force its reuse. The window is reopened with the same title
    // and frame, so nothing but its identity tells it from the old one.
    world().launchApplication({.pid = safari, .bundleIdentifier = "com.apple.Safari", .name = "Safari"});
    const auto reopened = world().openWindow({.pid = safari, .title = "Start", .frame = Rect(0, 24, 800, 600)});

    ASSERT_TRUE(processes.startTime(safari));
    // A pid alone does not identify a process; pid and start time together do. The old record also
    // keeps its own launch date and stays terminated instead of turning into the new process.
    EXPECT_NE(*processes.startTime(safari), *oldStart);
    EXPECT_NE(*services.applications->application(safari)->launchDate(), *oldApplication->launchDate());
    EXPECT_TRUE(oldApplication->isTerminated());
    EXPECT_EQ(ax().copyAttributeValue(oldElement, "AXRole").error(), AXError::invalidUIElement);
    EXPECT_NE(world().element(reopened), oldElement);
    // The application element names whichever process has the pid now.
    EXPECT_EQ(ax().copyAttributeValue(ax().applicationElement(safari), "AXWindows"), PlistValue::list({world().element(reopened)}));
}

TEST_F(SimDesktopTest, WindowNumberWitnessesCanBeMissingZeroOrDisagree) {
    // A window's number can be learned in two ways, from the AXWindowNumber attribute and from the
    // private function. They agree at first, and the overrides below then break each one
    // separately.
    auto lookup = ax().lookUpPrivateWindowNumberFunction();
    ASSERT_TRUE(lookup);
    EXPECT_EQ(ax().copyAttributeValue(element("Start"), "AXWindowNumber"), PlistValue(static_cast<std::int64_t>(number("Start"))));
    EXPECT_EQ((*lookup)(element("Start")).windowNumber, number("Start"));

    // For Start the attribute fails, while the private function answers success with the number 0.
    // Success alone is thus no proof of a usable window number.
    world().configureWindow(number("Start"), [](SimWindow& window) {
        window.attributeOverrides.emplace("AXWindowNumber", std::unexpected(AXError::attributeUnsupported));
        window.privateNumberOverride = AXPrivateWindowNumberAnswer{AXError::success, 0};
    });
    // For News only the attribute is changed: it says 4242 while the private function still gives
    // the real number.
    world().configureWindow(number("News"), [](SimWindow& window) { window.attributeOverrides.emplace("AXWindowNumber", PlistValue(4242)); });
    EXPECT_EQ(ax().copyAttributeValue(element("Start"), "AXWindowNumber").error(), AXError::attributeUnsupported);
    EXPECT_EQ((*lookup)(element("Start")).windowNumber, 0u);
    EXPECT_EQ(ax().copyAttributeValue(element("News"), "AXWindowNumber"), PlistValue(4242));
    EXPECT_EQ((*lookup)(element("News")).windowNumber, number("News"));

    // Availability is decided when the function is looked up, so the test asks for it again
    // instead of using the lookup it already holds.
    world().configure([](SimDesktopState& state) { state.privateWindowNumberLookupAvailable = false; });
    EXPECT_FALSE(ax().lookUpPrivateWindowNumberFunction());
}

TEST_F(SimDesktopTest, TrustFlipsAtRunTimeAndOnlyAnUntrustedCheckPrompts) {
    EXPECT_TRUE(ax().isProcessTrustedWithPrompt());
    EXPECT_EQ(world().trustPromptCount(), 0);

    world().setTrusted(false);
    // The plain check must leave the prompt count at 0. The prompting variant raises it to 1, and
    // only because trust is missing: the same call above, made while trusted, did not count.
    EXPECT_FALSE(ax().isProcessTrusted());
    EXPECT_EQ(world().trustPromptCount(), 0);
    EXPECT_FALSE(ax().isProcessTrustedWithPrompt());
    EXPECT_EQ(world().trustPromptCount(), 1);
    // Without trust a read is refused with apiDisabled, although the window exists and its element
    // can still be named. Once trust returns the same read works, with no further setup.
    EXPECT_EQ(ax().copyAttributeValue(element("Start"), "AXTitle").error(), AXError::apiDisabled);

    world().setTrusted(true);
    EXPECT_TRUE(ax().isProcessTrusted());
    EXPECT_EQ(ax().copyAttributeValue(element("Start"), "AXTitle"), PlistValue("Start"));
}

TEST_F(SimDesktopTest, FocusedApplicationFollowsTheFrontmostUnlessTheSystemSaysOtherwise) {
    const auto systemWide = ax().systemWideElement();
    EXPECT_EQ(ax().copyAttributeValue(systemWide, "AXFocusedApplication"), PlistValue(ax().applicationElement(pid("Safari"))));
    // The override wins over the frontmost application, which is still Safari.
    world().configure([&](SimDesktopState& state) { state.axFocusedApplicationOverride = pid("TextEdit"); });
    EXPECT_EQ(ax().copyAttributeValue(systemWide, "AXFocusedApplication"), PlistValue(ax().applicationElement(pid("TextEdit"))));
    // The pid override from the step above is still set, so this also shows that absence takes
    // precedence over it.
    world().configure([](SimDesktopState& state) { state.axFocusedApplicationAbsent = true; });
    EXPECT_EQ(ax().copyAttributeValue(systemWide, "AXFocusedApplication").error(), AXError::noValue);
}

TEST_F(SimDesktopTest, FocusWritesChangeTheApplicationsFocusedAndMainWindow) {
    const auto safari = ax().applicationElement(pid("Safari"));
    // Start must not have the focus yet, or the write below would change nothing and prove
    // nothing.
    ASSERT_EQ(world().focusedWindow(pid("Safari")), number("News"));
    EXPECT_EQ(ax().isAttributeSettable(safari, "AXFocusedWindow"), true);
    EXPECT_EQ(ax().setAttributeValue(safari, "AXFocusedWindow", element("Start")), AXError::success);
    EXPECT_EQ(world().focusedWindow(pid("Safari")), number("Start"));
    EXPECT_EQ(ax().copyAttributeValue(safari, "AXFocusedWindow"), PlistValue(element("Start")));

    // Main is written on the window itself, not on the application. Setting it on News takes it
    // away from Start, as the next two reads show.
    EXPECT_EQ(ax().setAttributeValue(element("News"), "AXMain", true), AXError::success);
    EXPECT_EQ(ax().copyAttributeValue(element("News"), "AXMain"), PlistValue(true));
    EXPECT_EQ(ax().copyAttributeValue(element("Start"), "AXMain"), PlistValue(false));

    // Another application's window is no focus target.
    EXPECT_EQ(ax().setAttributeValue(safari, "AXFocusedWindow", element("Notes")), AXError::illegalArgument);
    // Settability is kept per window and attribute, so one window can refuse what others allow.
    world().configureWindow(number("News"), [](SimWindow& window) { window.settable["AXMain"] = false; });
    EXPECT_EQ(ax().isAttributeSettable(element("News"), "AXMain"), false);
}

TEST_F(SimDesktopTest, FocusWriteOfAnInactiveApplicationWaitsForItsActivation) {
    const auto textEdit = pid("TextEdit");
    // Focusing Draft gives TextEdit a known focused window, and activating Safari afterwards makes
    // TextEdit inactive. The order matters, because the write is held back for an inactive
    // application only.
    world().focusWindow(number("Draft"));
    world().activateApplication(pid("Safari"));
    world().configureApplication(textEdit, [](SimApplication& app) { app.focusWritesWaitForActivation = true; });

    // The write reports success although the focus has not moved. It stays on Draft until TextEdit
    // is activated and then becomes Notes, so a caller has to read the focus back to know.
    EXPECT_EQ(ax().setAttributeValue(ax().applicationElement(textEdit), "AXFocusedWindow", element("Notes")), AXError::success);
    EXPECT_EQ(world().focusedWindow(textEdit), number("Draft"));
    world().activateApplication(textEdit);
    EXPECT_EQ(world().focusedWindow(textEdit), number("Notes"));
}

TEST_F(SimDesktopTest, RaiseCanReportUnsupportedWhileStillRaising) {
    // With stillPerforms the action takes effect although its answer is an error, so the error
    // does not tell a caller that the order is unchanged.
    world().injectWindowFault(number("Start"), {.call = AXCall::action, .error = AXError::actionUnsupported, .stillPerforms = true});
    // If Start were in front already, finding it there after the raise would show nothing.
    ASSERT_NE(world().onScreenOrder().front(), number("Start"));
    EXPECT_EQ(ax().performAction(element("Start"), "AXRaise"), AXError::actionUnsupported);
    EXPECT_EQ(world().onScreenOrder().front(), number("Start"));
    EXPECT_EQ(ax().performAction(element("Start"), "AXZoomWindow"), AXError::actionUnsupported);
    // The fault sits on the window Start, so this refusal is the application element's own answer.
    EXPECT_EQ(ax().performAction(ax().applicationElement(pid("Safari")), "AXRaise"), AXError::actionUnsupported);
}

}  // namespace
}  // namespace corvane::testing
