/*
 * Checks how the controller turns an accessibility window into a record, binds it to a window
 * number and decides whether it may be managed. The usual path is to open an editor window in the
 * simulated world, set attributes, rules or faults, fetch the record and compare the controller's
 * answer. Tables of cases make a new world for each case, so no remembered read, trace or policy
 * question reaches the next. Time moves mainly by explicit advances, which lets the tests probe
 * both sides of a waiting period, and counters are reset after the record is fetched, as fetching
 * reads too.
 */
#include "ControllerTestWorld.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvaneCore/system/AXPrivateWindowIdentity.hpp"
#include "CorvaneCore/system/SystemTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/ControllerAdjustment.hpp"

namespace corvane {
namespace {

using testing::ControllerWorld;
using testing::traceEvents;
using Decision = WindowRulePolicy::Decision;

// The title is the one openEditor gives by default, so the rule fits such a window. The enabled
// flag is not touched: a new rule is enabled, and a test that wants it off clears the flag itself.
WindowRule enabledRule(std::string bundleIdentifier, std::optional<std::string> desktopID = std::nullopt) {
    WindowRule rule;
    rule.name = "rule";
    rule.bundleIdentifier = std::move(bundleIdentifier);
    rule.title = "Notes";
    rule.desktopID = std::move(desktopID);
    return rule;
}

struct Editor {
    ProcessID pid;
    WindowNumber window;
};

// Launches a new application at every call and overwrites the pid in the spec with its own. To put
// a second window into the same application, call openWindow with the pid returned here.
Editor openEditor(ControllerWorld& world, SimWindowSpec spec = {}, std::string name = "Editor", std::string bundle = "com.example.editor") {
    spec.pid = world.world().launchApplication({.bundleIdentifier = bundle, .name = name});
    if (spec.title.empty()) spec.title = "Notes";
    return {spec.pid, world.world().openWindow(spec)};
}

// --- First window-server binding ---------------------------------------------

TEST(InitialCGWindowBinding, ComparesThePublicWindowNumberWithThePrivateOne) {
    // publicID stands for the number from the attribute and privateID for the resolver's answer.
    // Having no resolver and having one that answers nothing are separate cases, though both must
    // fall back to the public number.
    struct Case {
        std::string name;
        std::optional<std::int64_t> publicID;
        bool hasResolver;
        std::optional<std::int64_t> privateID;
        bool privateSwitchOn;
        InitialCGBindingDecision expected;
    };
    const auto bound = [](std::int64_t id, CGWindowBindingEvidence evidence) {
        return InitialCGBindingDecision{CGWindowBinding{id, evidence}, std::nullopt};
    };
    // Zero counts as no number on either side. If both numbers are usable and equal, the private
    // call is named as the evidence. If they differ, as 41 and 42 do, nothing is bound and the
    // mismatch keeps the public number first. With the switch off, the same 41 and 42 bind 41,
    // because the private number is never fetched.
    const std::vector<Case> cases{
        {"public 0 and private 42 bind 42 from the private call", 0, true, 42, true, bound(42, CGWindowBindingEvidence::axPrivateDirect)},
        {"no public number and private 42 bind 42", std::nullopt, true, 42, true, bound(42, CGWindowBindingEvidence::axPrivateDirect)},
        {"equal numbers bind from the private call", 41, true, 41, true, bound(41, CGWindowBindingEvidence::axPrivateDirect)},
        {"public 41 and private 42 record a mismatch", 41, true, 42, true, {std::nullopt, CGWindowIdentityMismatch{41, 42}}},
        {"public 41 without the private call binds from the attribute", 41, false, std::nullopt, true,
         bound(41, CGWindowBindingEvidence::axWindowNumber)},
        {"public 41 with no private answer binds from the attribute", 41, true, std::nullopt, true,
         bound(41, CGWindowBindingEvidence::axWindowNumber)},
        {"a private 0 does not count", std::nullopt, true, 0, true, {}},
        {"public 0 and no private number bind nothing", 0, true, std::nullopt, true, {}},
        {"switch 0 leaves the private call out", 41, true, 42, false, bound(41, CGWindowBindingEvidence::axWindowNumber)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ControllerWorld world;
        int privateCalls = 0;
        auto& controller = world.makeController([&](AccessibilityWindowController::Parameters& parameters) {
            parameters.configuration.privateAXWindowIDEnabled = testCase.privateSwitchOn;
            if (testCase.hasResolver) {
                parameters.privateWindowIDResolver = [&](const AXElement&) {
                    ++privateCalls;
                    return testCase.privateID;
                };
            }
        });
        EXPECT_EQ(controller.initialCGWindowBinding(testCase.publicID, AXElement::uiObject(700, 1)), testCase.expected);
        // The resolver is asked once even when the public number is missing or zero, and not at
        // all when the switch is off.
        EXPECT_EQ(privateCalls, testCase.hasResolver && testCase.privateSwitchOn ? 1 : 0);
    }
}

TEST(WindowRecord, AWindowWhoseNumbersDisagreeIsTracedOnceAndGetsNoIdentity) {
    ControllerWorld world;
    const auto editor = openEditor(world);
    // The private call now answers 999 with success, while the attribute still gives the real
    // number, so the two contradict each other.
    world.world().configureWindow(editor.window, [](SimWindow& window) { window.privateNumberOverride = AXPrivateWindowNumberAnswer{AXError::success, 999}; });
    const AXPrivateWindowIdentity privateIdentity(*world.accessibility);
    // The resolver has to be handed in. Without it only the public number would be known, and no
    // disagreement could be found.
    world.makeController([&](auto& parameters) { parameters.privateWindowIDResolver = privateIdentity.resolver(); });

    const auto record = world.record(editor.window);

    EXPECT_EQ(record->cgBinding(), std::nullopt);
    EXPECT_EQ(record->cgIdentityMismatch(), (CGWindowIdentityMismatch{editor.window, 999}));
    // A native identity needs a bound number, and here neither of the two may be chosen.
    EXPECT_EQ(record->nativeWindowIdentity(), std::nullopt);
    // Comparing the whole list, and not searching in it, also shows that the line was written
    // once.
    EXPECT_EQ(traceEvents(world.systemLog, "identity.ax-window-id-mismatch"),
              std::vector<std::string>{"event=identity.ax-window-id-mismatch pid=" + std::to_string(editor.pid) +
                                       " privateWindowID=999 publicWindowID=" + std::to_string(editor.window)});
}

// An application workspace that knows no application at all.
class EmptyApplicationWorkspace final : public ApplicationWorkspace {
public:
    // Every lookup comes back empty or null, so the controller must find a name for the process
    // elsewhere.
    std::vector<std::shared_ptr<RunningApplication>> runningApplications() override { return {}; }
    std::shared_ptr<RunningApplication> frontmostApplication() override { return nullptr; }
    std::shared_ptr<RunningApplication> application(ProcessID) override { return nullptr; }
    std::vector<std::shared_ptr<RunningApplication>> applications(std::string_view) override { return {}; }
    std::optional<std::string> applicationPath(std::string_view) override { return std::nullopt; }
    void beep() override {}
    bool openURL(std::string_view) override { return false; }
};

TEST(WindowRecord, CarriesTheWindowsAttributesItsApplicationAndItsProcessLaunch) {
    ControllerWorld world;
    // Title, subrole and the modal flag differ from those of an ordinary editor window, so a value
    // that was filled in by default and not read would be noticed.
    const auto editor = openEditor(world, {.title = "Draft", .role = "AXWindow", .subrole = "AXDialog", .modal = true});
    const AXPrivateWindowIdentity privateIdentity(*world.accessibility);
    world.makeController([&](auto& parameters) { parameters.privateWindowIDResolver = privateIdentity.resolver(); });

    const auto record = world.record(editor.window);

    EXPECT_EQ(record->element(), world.world().element(editor.window));
    EXPECT_EQ(record->appElement(), AXElement::application(editor.pid));
    EXPECT_EQ(record->appName(), "Editor");
    EXPECT_EQ(record->bundleIdentifier(), "com.example.editor");
    EXPECT_EQ(record->title(), "Draft");
    EXPECT_EQ(record->role(), "AXWindow");
    EXPECT_EQ(record->subrole(), "AXDialog");
    EXPECT_TRUE(record->isModal());
    // The public and the private number agree here, and then the private call is the evidence.
    EXPECT_EQ(record->cgBinding(), (CGWindowBinding{editor.window, CGWindowBindingEvidence::axPrivateDirect}));
    const auto startTime = world.platform.processServices->startTime(editor.pid);
    ASSERT_TRUE(startTime.has_value());
    // The expected date goes through seconds since 1970, so that both sides have the same form and
    // can be compared exactly.
    EXPECT_EQ(record->processLaunchDate(), Date::fromSecondsSince1970(startTime->secondsSince1970()));
    EXPECT_NE(world.record(editor.window)->trackingID(), record->trackingID()) << "every query builds a new record";
}

// An application may own windows while the workspace has no record of it. The window must still
// get its record, with a name made from the pid and an empty bundle identifier.
TEST(WindowRecord, AnApplicationWithoutARunningApplicationRecordIsNamedByItsPid) {
    ControllerWorld world;
    const auto editor = openEditor(world);
    EmptyApplicationWorkspace noApplications;
    // Built by hand so that the empty workspace can take the place of the world's own. The
    // workspace is declared first and so is destroyed after the controller that uses it.
    AccessibilityWindowController controller(
        {world.runtime, world.log, world.uuids, *world.accessibility, noApplications, *world.windowServer, *world.platform.screens,
         *world.platform.processServices, *world.platform.spaceFramework},
        {.userAppExclusions = world.exclusions, .launchers = world.launchers, .windowRules = world.rules, .windowRulePolicy = world.policy});

    const auto record = controller.focusedWindow(editor.pid);

    EXPECT_EQ(record->appName(), "pid:" + std::to_string(editor.pid));
    EXPECT_EQ(record->bundleIdentifier(), "");
}

// --- Manageability -------------------------------------------------------------

TEST(Manageability, TheFirstFailingTestGivesTheReason) {
    // The expected text also decides the flag: a window is manageable exactly when the reason
    // reads "manageable".
    struct Case {
        std::string name;
        SimWindowSpec window{};
        std::optional<Decision> ruleAnswer{};
        std::string appName = "Editor";
        std::string bundle = "com.example.editor";
        bool excludedApp = false;
        bool positionSettable = true;
        bool sizeSettable = true;
        std::string expected;
    };
    // Cases that fail several tests at once pin down the order. A rule's exclusion and an ignored
    // application both come before full screen. Full screen comes before the role, the role before
    // the subrole and the subrole before the modal flag. A modal AXSheet in full screen therefore
    // reports full screen, and a modal dialog reports its subrole. Changing the order changes the
    // reasons without changing which windows are managed.
    const std::vector<Case> cases{
        {.name = "a rule exclusion beats full screen and modal",
         .window = {.modal = true, .fullScreen = true},
         .ruleAnswer = Decision::exclude,
         .expected = "excluded by window rule"},
        {.name = "a pending rule decision", .ruleAnswer = Decision::pending, .expected = "window rule metadata pending"},
        {.name = "a launcher is ignored before full screen is read",
         .window = {.fullScreen = true},
         .appName = "Raycast",
         .bundle = "com.raycast.macos",
         .expected = "ignored app Raycast"},
        {.name = "a launcher known by name", .appName = "Spotlight", .bundle = "com.apple.Spotlight", .expected = "ignored app Spotlight"},
        {.name = "an application the user excluded", .excludedApp = true, .expected = "ignored app Editor"},
        {.name = "full screen beats role and modal",
         .window = {.role = "AXSheet", .modal = true, .fullScreen = true},
         .expected = "window is in native full screen"},
        {.name = "another role", .window = {.role = "AXSheet"}, .expected = "role is AXSheet"},
        {.name = "an empty role is unknown", .window = {.role = "", .subrole = ""}, .expected = "role is unknown"},
        {.name = "a dialog subrole", .window = {.subrole = "AXDialog", .modal = true}, .expected = "subrole is AXDialog"},
        {.name = "an empty subrole is unknown", .window = {.subrole = ""}, .expected = "subrole is unknown"},
        {.name = "a modal standard window", .window = {.modal = true}, .expected = "window is modal"},
        {.name = "a size that cannot be set",
         .sizeSettable = false,
         .expected = "AXPosition settable=true, AXSize settable=false"},
        {.name = "neither position nor size can be set",
         .positionSettable = false,
         .sizeSettable = false,
         .expected = "AXPosition settable=false, AXSize settable=false"},
        {.name = "a standard window that allows everything", .ruleAnswer = Decision::manage, .expected = "manageable"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ControllerWorld world;
        const auto editor = openEditor(world, testCase.window, testCase.appName, testCase.bundle);
        // Both attributes get an answer in every case, because the reason reports both even when
        // just one of them refuses.
        world.world().configureWindow(editor.window, [&](SimWindow& window) {
            window.settable["AXPosition"] = testCase.positionSettable;
            window.settable["AXSize"] = testCase.sizeSettable;
        });
        if (testCase.ruleAnswer) {
            // The policy is consulted only if an enabled rule names the application, so its answer
            // would have no effect without this rule.
            world.rules->setRules({enabledRule(testCase.bundle)});
            world.policy->answer(*testCase.ruleAnswer);
        }
        if (testCase.excludedApp) world.exclusions->setBundleIdentifiers({testCase.bundle});
        // Fetched after all the settings, since the record carries the role, subrole and modal
        // flag it was built with.
        const auto record = world.record(editor.window);

        const auto manageability = world.controller->manageability(*record);

        EXPECT_EQ(manageability.reason, testCase.expected);
        EXPECT_EQ(manageability.isManageable, testCase.expected == "manageable");
    }
}

// A dialog may turn into a standard window soon after it opens, so its subrole is read again, but
// not on every question. The first question starts the clock. At 0.2 s the old answer stands, and
// at 0.3 s, past the quarter second, the window is read again.
TEST(Manageability, ADialogSubroleIsReadAgainAtMostEveryQuarterSecondPerWindow) {
    ControllerWorld world;
    const auto editor = openEditor(world, {.subrole = "AXDialog"});
    const auto record = world.record(editor.window);
    auto& controller = *world.controller;
    EXPECT_EQ(controller.manageability(*record).reason, "subrole is AXDialog");

    // The application now reports the window as a standard one.
    world.world().setWindowSubrole(editor.window, "AXStandardWindow");
    world.runtime.advance(0.2);
    EXPECT_EQ(controller.manageability(*record).reason, "subrole is AXDialog") << "0.2 s after the last re-read";
    // Adds to the 0.2 s already passed, as the question in between did not restart the clock.
    world.runtime.advance(0.1);
    EXPECT_EQ(controller.manageability(*record).reason, "manageable") << "0.3 s after the last re-read";
    // The new subrole is written into the record itself, so other holders of the same record see
    // it too.
    EXPECT_EQ(record->subrole(), "AXStandardWindow");
}

// While a reading object lives, the answer given for a record is kept, so that one pass over the
// windows cannot contradict itself when a window changes midway. Readings nest, and the answers go
// when the outermost one ends.
TEST(Manageability, AReadingAnswersEachWindowRecordOnceUntilItCloses) {
    ControllerWorld world;
    const auto editor = openEditor(world);
    const auto record = world.record(editor.window);
    auto& controller = *world.controller;
    // Changes the window without telling the controller, so a kept answer and a new one can be
    // told apart.
    const auto makeFullScreen = [&](bool fullScreen) {
        world.world().configureWindow(editor.window, [&](SimWindow& window) { window.fullScreen = fullScreen; });
    };
    {
        // The object works by its lifetime alone. It needs a name, because an unnamed temporary
        // would be destroyed at the end of the statement and the reading would close at once.
        const AccessibilityWindowController::ManageabilityReading reading;
        EXPECT_TRUE(controller.manageability(*record).isManageable);
        makeFullScreen(true);
        {
            const AccessibilityWindowController::ManageabilityReading inner;
            EXPECT_TRUE(controller.manageability(*record).isManageable) << "an inner reading joins the outer one";
        }
        EXPECT_TRUE(controller.manageability(*record).isManageable) << "the inner reading's end keeps the outer one's answers";
        // Answers are kept by record and not by window, so a second record of the same window is
        // judged from its current state.
        const auto freshRecord = world.record(editor.window);
        EXPECT_EQ(controller.manageability(*freshRecord).reason, "window is in native full screen") << "another record of the window is read";
    }
    // The outer reading has ended, so the record that was manageable a moment ago is read again
    // and now shows full screen.
    EXPECT_EQ(controller.manageability(*record).reason, "window is in native full screen");
    makeFullScreen(false);
    EXPECT_TRUE(controller.manageability(*record).isManageable) << "outside a reading every test reads";
}

// One read that gets no answer makes the controller leave the whole process alone for two seconds,
// so that an application that hangs does not cost another timeout for each of its windows.
TEST(Manageability, AnApplicationThatDoesNotAnswerASubroleReadIsLeftAloneForTwoSeconds) {
    ControllerWorld world;
    const auto editor = openEditor(world, {.subrole = "AXDialog"});
    const WindowNumber second = world.world().openWindow({.pid = editor.pid, .title = "Other", .subrole = "AXDialog"});
    const auto first = world.record(editor.window);
    const auto other = world.record(second);
    auto& controller = *world.controller;
    // Set after both records exist, so that it meets the repeated read and not the building of a
    // record. It is used up by a single read, so a second read would succeed if the controller
    // made one too early.
    world.world().injectApplicationFault(editor.pid, {.call = AXCall::read, .name = "AXSubrole", .timesOut = true, .remainingUses = 1});
    world.accessibility->resetCounts();

    // Taken before the question, because the read that times out may itself move the clock.
    const double unanswered = world.runtime.uptime();
    // The failed read changes nothing: the subrole already in the record goes on deciding.
    EXPECT_EQ(controller.manageability(*first).reason, "subrole is AXDialog");
    EXPECT_EQ(world.accessibility->readCount("AXSubrole"), 1);

    world.world().setWindowSubrole(editor.window, "AXStandardWindow");
    world.world().setWindowSubrole(second, "AXStandardWindow");
    // Moves to 1.95 s after the failed read began, whatever part of that the timeout has already
    // used. The other window is asked about, which shows that the pause holds for the process and
    // not for one window.
    world.runtime.advance(unanswered + 1.95 - world.runtime.uptime());
    EXPECT_EQ(controller.manageability(*other).reason, "subrole is AXDialog");
    EXPECT_EQ(world.accessibility->readCount("AXSubrole"), 1) << "no window of the process is read while it cools down";

    // This makes it 2.00 s, the end of the pause, and the read counter goes from 1 to 2.
    world.runtime.advance(0.05);
    EXPECT_EQ(controller.manageability(*other).reason, "manageable");
    EXPECT_EQ(world.accessibility->readCount("AXSubrole"), 2);
}

// --- Known unmanaged -----------------------------------------------------------

TEST(KnownUnmanaged, AnswersTrueOnlyOnFirmEvidence) {
    // The two settable fields are optional here, and an empty one leaves the simulated window's
    // own answer in place.
    struct Case {
        std::string name;
        SimWindowSpec window{};
        std::optional<Decision> ruleAnswer{};
        std::string bundle = "com.example.editor";
        std::optional<bool> positionSettable{};
        std::optional<bool> sizeSettable{};
        bool settableReadTimesOut = false;
        bool expected = false;
    };
    // False means "not known", not "managed". A pending rule, an empty role with an empty subrole
    // and a read that timed out may all turn out well later, so they stay false. One firm sign is
    // enough for true: an empty role does not help a window whose subrole is AXDialog.
    const std::vector<Case> cases{
        {.name = "a launcher", .bundle = "com.raycast.macos", .expected = true},
        {.name = "a modal window, whose rules are not asked", .window = {.modal = true}, .ruleAnswer = Decision::manage, .expected = true},
        {.name = "a window a rule excludes", .ruleAnswer = Decision::exclude, .expected = true},
        {.name = "a window whose rule decision is pending", .ruleAnswer = Decision::pending, .expected = false},
        {.name = "another role", .window = {.role = "AXSheet"}, .expected = true},
        {.name = "another subrole", .window = {.subrole = "AXDialog"}, .expected = true},
        {.name = "an empty role and subrole may still become manageable", .window = {.role = "", .subrole = ""}, .expected = false},
        {.name = "an empty role with a dialog subrole", .window = {.role = "", .subrole = "AXDialog"}, .expected = true},
        {.name = "a position that cannot be set", .positionSettable = false, .expected = true},
        {.name = "a size that cannot be set", .sizeSettable = false, .expected = true},
        {.name = "a settability read that times out decides nothing", .settableReadTimesOut = true, .expected = false},
        {.name = "a standard window", .expected = false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ControllerWorld world;
        const auto editor = openEditor(world, testCase.window, "Editor", testCase.bundle);
        world.world().configureWindow(editor.window, [&](SimWindow& window) {
            if (testCase.positionSettable) window.settable["AXPosition"] = *testCase.positionSettable;
            if (testCase.sizeSettable) window.settable["AXSize"] = *testCase.sizeSettable;
        });
        if (testCase.ruleAnswer) {
            world.rules->setRules({enabledRule(testCase.bundle)});
            world.policy->answer(*testCase.ruleAnswer);
        }
        const auto record = world.record(editor.window);
        // Added once the record is built, so that only the settability questions of the call below
        // go unanswered.
        if (testCase.settableReadTimesOut) world.world().injectWindowFault(editor.window, {.call = AXCall::settable, .timesOut = true});

        EXPECT_EQ(world.controller->isKnownUnmanaged(*record), testCase.expected);
        // The policy would have answered manage, but the modal flag settles the matter first, so
        // no question may have been recorded.
        if (testCase.window.modal) {
            EXPECT_TRUE(world.policy->questions().empty());
        }
    }
}

// --- Rule decision -------------------------------------------------------------

TEST(RuleDecision, AWindowWhoseApplicationHasNoEnabledRuleIsManagedWithoutAnyRead) {
    ControllerWorld world;
    const auto editor = openEditor(world);
    // One rule names this application but is disabled, and the other is enabled but names a
    // different application. Neither applies, so the decision can be made from the record's bundle
    // identifier alone.
    WindowRule disabled = enabledRule("com.example.editor");
    disabled.enabled = false;
    world.rules->setRules({disabled, enabledRule("com.example.other")});
    // The opposite of the expected answer, so a policy that was asked after all would show in the
    // result.
    world.policy->answer(Decision::exclude);
    const auto record = world.record(editor.window);
    world.accessibility->resetCounts();

    EXPECT_EQ(world.controller->ruleDecision(*record), Decision::manage);
    EXPECT_EQ(world.accessibility->callCount(), 0);
    EXPECT_TRUE(world.policy->questions().empty());
}

// Finding a window's Desktop costs extra work, so it is done only if a rule for the application
// needs it. The first rule never names a Desktop, which shows that one such rule among several is
// enough.
TEST(RuleDecision, AsksThePolicyWithTheTitleAndTheDesktopOnlyWhenARuleNamesOne) {
    for (const bool ruleNamesDesktop : {false, true}) {
        SCOPED_TRACE(ruleNamesDesktop ? "a rule names a Desktop" : "no rule names a Desktop");
        ControllerWorld world;
        const SpaceID secondDesktop = world.desktop.desktop(2);
        const auto editor = openEditor(world, {.title = "Notes", .spaces = {secondDesktop}});
        // The key joins "display:any" with the uuid of the space, and the policy must receive the
        // Desktop in this same form to compare it with the rule.
        const std::string desktopKey = "display:any|space-uuid:" + world.world().snapshot().spaces.at(secondDesktop).uuid;
        world.rules->setRules({enabledRule("com.example.editor"), enabledRule("com.example.editor", ruleNamesDesktop ? std::optional(desktopKey)
                                                                                                               : std::nullopt)});
        world.policy->answer(Decision::pending);
        const auto record = world.record(editor.window);
        world.runtime.advance(1.5);

        EXPECT_EQ(world.controller->ruleDecision(*record), Decision::pending);

        const auto questions = world.policy->questions();
        // Two rules apply, yet the policy is asked once for the window and not once for each rule.
        ASSERT_EQ(questions.size(), 1u);
        const auto& question = questions.front();
        EXPECT_EQ(question.identity, record->nativeWindowIdentity());
        EXPECT_TRUE(question.identity.has_value());
        EXPECT_EQ(question.bundleIdentifier, "com.example.editor");
        EXPECT_EQ(question.title, "Notes");
        EXPECT_EQ(question.desktopID, ruleNamesDesktop ? std::optional(desktopKey) : std::nullopt);
        // The clock stood at 100 when the world was made, and the 1.5 s added above give 101.5.
        EXPECT_DOUBLE_EQ(question.now, 101.5);
    }
}

// A pid may be used again by a later process, so without a launch date the window gets no native
// identity, even though its number 42 is known. The policy still needs something to tell windows
// apart and gets the fallback text.
TEST(RuleDecision, AWindowWithoutLaunchDateIsNamedByPidZeroLaunchAndElementHash) {
    ControllerWorld world;
    world.rules->setRules({enabledRule("com.example.editor")});
    auto& controller = world.makeController();
    const auto window = testing::makeWindow({.number = 3, .pid = 700, .launchDate = std::nullopt, .windowID = 42});

    // The answer is ignored, since the test is about the question that reaches the policy.
    controller.ruleDecision(*window);

    const auto questions = world.policy->questions();
    ASSERT_EQ(questions.size(), 1u);
    const auto& question = questions.front();
    EXPECT_EQ(question.identity, std::nullopt);
    EXPECT_EQ(question.title, std::nullopt) << "the element names no live window";
    // Pid 700, then 0.0 in place of the missing launch time, then the hash of the element, which
    // keeps two windows of one process apart.
    EXPECT_EQ(question.fallbackIdentity, "700:0.0:" + std::to_string(window->element().hashValue()));
}

// --- Construction --------------------------------------------------------------

TEST(MessagingTimeout, IsSetOnceOnTheSystemWideElementAndTraced) {
    ControllerWorld world;
    // Each call is recorded with its element and value, so comparing the list checks the count as
    // well.
    std::vector<std::pair<AXElement, float>> calls;
    world.makeController([&](auto& parameters) {
        parameters.messagingTimeoutSetter = [&](const AXElement& element, float seconds) {
            calls.emplace_back(element, seconds);
            // An error from the setter must not stop the controller from being made. It only
            // appears as the result in the trace.
            return AXError::apiDisabled;
        };
    });

    EXPECT_EQ(calls, (std::vector<std::pair<AXElement, float>>{{AXElement::systemWide(), 0.1f}}));
    // The float 0.1f is slightly more than 0.1. Widened to double and multiplied by 1000 it gives
    // 100.00000149011612, and the trace writes these digits without rounding.
    EXPECT_EQ(traceEvents(world.systemLog, "ax.messaging-timeout.configured"),
              std::vector<std::string>{"event=ax.messaging-timeout.configured result=apiDisabled timeoutMilliseconds=100.00000149011612"});
}

TEST(MessagingTimeout, TheDefaultSetterReachesAccessibilityAndBadValuesAreRefused) {
    ControllerWorld world;
    world.makeController();
    // No setter is given this time, so the value has to arrive in the simulated accessibility
    // system itself.
    EXPECT_DOUBLE_EQ(world.world().snapshot().messagingTimeout, static_cast<double>(0.1f));
    EXPECT_EQ(traceEvents(world.systemLog, "ax.messaging-timeout.configured"),
              std::vector<std::string>{"event=ax.messaging-timeout.configured result=success timeoutMilliseconds=100.00000149011612"});

    // NaN fails every comparison, so a check for negative values alone would let it through. That
    // is why it is tried next to a negative and an infinite value.
    for (const float bad : {-0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_THROW(world.makeController([&](auto& parameters) { parameters.messagingTimeout = bad; }), std::invalid_argument);
    }
}

// --- Geometry readers ----------------------------------------------------------

TEST(UsableArea, IsTheVisibleFrameOfTheScreenHoldingTheCentre) {
    ControllerWorld world;
    // The second display begins at x 1440, where the main one ends. Its visible frame leaves 30
    // points free at the top and 50 at the bottom, so it cannot be confused with the full bounds.
    world.world().addDisplay({.bounds = {1440, 0, 1920, 1080}, .visibleFrame = Rect{1440, 30, 1920, 1000}});
    struct Case {
        std::string name;
        Rect rect;
        std::optional<Rect> expected;
    };
    // The centre decides, not the origin or the larger overlap. The rectangle at x 1300 with width
    // 400 has its centre at x 1500, on the second display. The one in the menu bar has its centre
    // at y 10, above the visible frame that starts at y 24, and so gets no area although it lies
    // on a screen.
    const std::vector<Case> cases{
        {"centre on the main display", {100, 100, 400, 300}, Rect{0, 24, 1440, 876}},
        {"centre on the second display, though the rectangle starts on the first", {1300, 100, 400, 300}, Rect{1440, 30, 1920, 1000}},
        {"centre in the main display's menu bar", {0, 0, 100, 20}, std::nullopt},
        {"centre on no screen", {4000, 100, 400, 300}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(AccessibilityWindowController::accessibilityUsableArea(testCase.rect, *world.platform.screens), testCase.expected);
    }
}

// A frame is given only if the record is bound to a number and that window is on the shown
// Desktop. The hidden window fails the second condition and the hand-made record the first.
TEST(StronglyBoundVisibleFrame, IsTheWindowServersBoundsOfTheBoundWindowOnTheShownDesktop) {
    ControllerWorld world;
    const auto shown = openEditor(world, {.frame = {10, 40, 500, 400}});
    const WindowNumber hidden = world.world().openWindow({.pid = shown.pid, .title = "Away", .spaces = {world.desktop.desktop(2)}});
    const auto shownRecord = world.record(shown.window);
    const auto hiddenRecord = world.record(hidden);
    // Belongs to the same process but is built without a window number, so there is nothing to
    // look up its bounds by.
    const auto unbound = testing::makeWindow({.pid = shown.pid});

    auto& server = *world.windowServer;
    EXPECT_EQ(AccessibilityWindowController::stronglyBoundVisibleFrame(*shownRecord, server), (Rect{10, 40, 500, 400}));
    EXPECT_EQ(AccessibilityWindowController::stronglyBoundVisibleFrame(*hiddenRecord, server), std::nullopt);
    EXPECT_EQ(AccessibilityWindowController::stronglyBoundVisibleFrame(*unbound, server), std::nullopt);
}

}  // namespace
}  // namespace corvane
