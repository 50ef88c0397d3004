// Getting Started in the whole start-up routine: a first launch holds
// management and opens the window, finishing it tiles the windows already
// on screen and records the finished onboarding, the resume argument opens
// the Controls page, and an unclean previous run is offered in the menu.

#include "StartupHarness.hpp"

#include "CorvaneCore/menubar/MenuBarController.hpp"
#include "CorvaneCore/menubar/OnboardingStateStore.hpp"
#include "CorvaneCore/menubar/OnboardingWindowController.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/x11/X11SystemNames.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// One display split into two halves, a window on each side, and no
// finished Getting Started.
struct FirstLaunch {
    // The harness takes the options at construction, so a case must fill them before it builds the
    // fixture. The staging below is done before run(), and a test may still change it until then,
    // as those that write onboardingCompletedVersion do.
    explicit FirstLaunch(StartupHarness::Options options = {}) : app(std::move(options)) {
        app.userDefaults().removeValue("onboardingCompletedVersion");
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000B22B")});
        const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
        // Neither window starts on a tiled edge: the left one begins at 40 and the right one ends
        // at 800 + 600 = 1400. The edges 8 and 1432 checked later can therefore come only from a
        // move.
        left = app.world()->openWindow({.pid = editor, .title = "Left", .frame = Rect(40, 60, 600, 700), .focused = true});
        right = app.world()->openWindow({.pid = editor, .title = "Right", .frame = Rect(800, 60, 600, 700)});
        // The layouts must be on disk before run(), so the folder is made here and not left to the
        // start-up.
        std::filesystem::create_directories(app.settingsFolder());
        writeFile(app.settingsFolder() / "layouts.json",
                  std::string(R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
                              R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})"));
    }

    // The session hands its components out as const, while the tests press buttons and finish
    // pages on them, hence the cast. The tests call this from callbacks scheduled with at(), when
    // the session is running.
    CorvaneAppSession::Components& components() { return const_cast<CorvaneAppSession::Components&>(app.session()->components()); }
    // Looks for the pause by its source, so a safety pause with another source does not count as
    // Getting Started holding management.
    bool isHeld() {
        for (const auto& pause : components().managementState->safetyPauses()) {
            if (pause.source == "onboarding") return true;
        }
        return false;
    }

    StartupHarness app;
    WindowNumber left = 0;
    WindowNumber right = 0;
};

TEST(OnboardingStartup, TheStatusMenuStartsOnceTheLoopRunsAndOffersGettingStarted) {
    FirstLaunch startup;
    // Starts at the value the test rejects, so a callback that never ran fails the check and
    // cannot pass for a menu that waited.
    bool startedEarly = true;
    std::vector<std::string> titles;
    startup.app.at(0.5, [&] { startedEarly = startup.components().menuBar->hasStarted(); });
    startup.app.at(2, [&] {
        // Copies the titles out, so the checks after run() need nothing from the session.
        for (const StatusMenuItem& item : startup.components().menuBar->menuItems()) titles.push_back(item.title);
    });
    startup.app.quitAt(3);
    startup.app.run();

    EXPECT_FALSE(startedEarly);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Continue Getting Started…"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Management Paused"), titles.end()) << "held by Getting Started";
}

// Two snapshots around one action: at 2 s the held state is recorded and then the pages are walked
// to the end, and at 4 s the result is read. All expectations wait until run() has returned.
TEST(OnboardingStartup, AFirstLaunchHoldsManagementUntilGettingStartedIsFinished) {
    FirstLaunch startup;
    bool heldAtFirst = false;
    bool openAtFirst = false;
    std::string progress;
    std::optional<Rect> leftWhileHeld;
    // The order inside this callback matters: state, progress and frame are read before the pages
    // move on. From step 1, four steps forward reach step 5, and the fifth finishes Getting
    // Started, which releases the hold.
    startup.app.at(2, [&] {
        heldAtFirst = startup.isHeld();
        const auto onboarding = startup.components().menuBar->onboardingController();
        openAtFirst = onboarding->isOpen();
        progress = onboarding->windowState().progress;
        leftWhileHeld = startup.app.world()->accessibilityFrame(startup.left);
        // Through every page to the Controls page, then Continue.
        for (int page = 0; page < 5; ++page) onboarding->goForward();
    });
    // Both begin as true, the opposite of what is expected, so the checks fail if the second
    // callback does not run.
    bool heldAfter = true;
    bool openAfter = true;
    std::optional<Rect> left;
    std::optional<Rect> right;
    startup.app.at(4, [&] {
        heldAfter = startup.isHeld();
        openAfter = startup.components().menuBar->onboardingController()->isOpen();
        left = startup.app.world()->accessibilityFrame(startup.left);
        right = startup.app.world()->accessibilityFrame(startup.right);
    });
    startup.app.quitAt(5);
    startup.app.run();

    EXPECT_TRUE(heldAtFirst);
    EXPECT_TRUE(openAtFirst);
    EXPECT_EQ(progress, "STEP 1 OF 5");
    EXPECT_EQ(leftWhileHeld, Rect(40, 60, 600, 700)) << "nothing is tiled while Getting Started holds management";
    EXPECT_FALSE(heldAfter);
    EXPECT_FALSE(openAfter) << "the window closes once the layout is presented";
    // Version 4 is the value with which a later launch leaves Getting Started closed, while 3
    // still opens it.
    EXPECT_EQ(startup.app.userDefaults().integerValue("onboardingCompletedVersion"), 4);
    ASSERT_TRUE(left && right);
    // The gap of 8 on both sides of the 1440 wide display gives a left edge of 8 and a right edge
    // of 1440 - 8 = 1432.
    EXPECT_EQ(left->minX(), 8) << "the windows on screen were tiled";
    EXPECT_EQ(right->maxX(), 1432);
}

// Put off, Getting Started leaves nothing on screen to say that management
// waits for it: the log says so once, with the way back in the platform's
// key names, and not again when the window is put off twice or the program ends.
TEST(OnboardingStartup, PuttingGettingStartedOffLogsOnceHowToContinueIt) {
    FirstLaunch startup;
    // Set before run(), because the expected message spells the shortcut as Super+/, which comes
    // from these names.
    startup.app.platform().desktopSystemNames = x11DesktopSystemNames();
    startup.app.at(2, [&] { startup.components().menuBar->onboardingController()->setUpLater(); });
    // Covers both ways the message could be repeated: the window is shown and put off a second
    // time, then shown once more so that it is up when the program quits at 3 s.
    startup.app.at(2.5, [&] {
        const auto onboarding = startup.components().menuBar->onboardingController();
        onboarding->show(true);
        onboarding->setUpLater();
        onboarding->show(true);
    });
    bool held = false;
    // Read after both times it was put off and before the quit, so it shows that putting the
    // window off does not release the hold.
    startup.app.at(2.9, [&] { held = startup.isHeld(); });
    startup.app.quitAt(3);
    startup.app.run();

    const std::vector<std::string> messages = startup.app.allMessages();
    // Compares whole messages, so a change to the wording, the key name or the closing ellipsis
    // gives a count of 0 and fails just as a repeated message does.
    const auto told = std::ranges::count(messages, std::string("Corvane waits for Getting Started before it manages any window. To continue it, open the "
                                                               "command palette (Super+/) and choose Corvane Menu, then Continue Getting Started\u2026"));
    EXPECT_EQ(told, 1) << ::testing::PrintToString(messages);
    EXPECT_TRUE(held) << "management still waits";
}

// The Desktop is met, and given the default of start-up, while Getting
// Started holds management; the layout chosen on its layout page is the one
// the Desktop shows once it is finished, unless Getting Started was
// finished before (it opens again after an update), when the Desktops have
// been the user's to lay out.
TEST(OnboardingStartup, TheLayoutChosenInGettingStartedIsTheOneTheDesktopMetMeanwhileShows) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> completedVersion;
        bool twoColumns;
    };
    const Case cases[] = {
        {"a first run", std::nullopt, true},
        {"finished before, shown again", 3, false},
    };
    for (const Case& c : cases) {
        FirstLaunch startup;
        // Fresh layouts: the starters, Full the default.
        std::filesystem::remove(startup.app.settingsFolder() / "layouts.json");
        // Must follow the construction of the fixture, which removes this key. Without a version
        // the key stays absent, as on a first run.
        if (c.completedVersion) startup.app.userDefaults().setInteger("onboardingCompletedVersion", *c.completedVersion);
        std::optional<std::string> shownBeforeChoosing;
        startup.app.at(2, [&] {
            const auto& profiles = startup.components().profileStore->profilesBySpaceID();
            // One Space was added, so the first profile is taken as its Desktop's. With no profile
            // yet the optional stays empty and the comparison with "full" fails.
            if (!profiles.empty()) shownBeforeChoosing = startup.components().profileStore->matchingPresetID(*profiles.begin()->second);
            const auto onboarding = startup.components().menuBar->onboardingController();
            // Two steps lead from the first page to the third, where the layouts are offered. The
            // three steps after the choice make up the five that finish Getting Started.
            onboarding->goForward();
            onboarding->goForward();
            const auto& choices = onboarding->windowState().page.layoutChoices;
            const auto halves = std::find_if(choices.begin(), choices.end(), [](const auto& choice) { return choice.definition.id == "split-50-50"; });
            // A failed assertion here returns from the callback alone: the remaining pages are not
            // walked, and the test goes on to its later checks.
            ASSERT_NE(halves, choices.end());
            // The controller takes a position in the offered list, not an identifier, so it is
            // worked out from the iterator: a match on the third choice gives 2.
            onboarding->defaultLayoutChanged(static_cast<int>(halves - choices.begin()));
            for (int page = 0; page < 3; ++page) onboarding->goForward();
        });
        std::optional<Rect> left;
        std::optional<Rect> right;
        startup.app.at(4, [&] {
            left = startup.app.world()->accessibilityFrame(startup.left);
            right = startup.app.world()->accessibilityFrame(startup.right);
        });
        startup.app.quitAt(5);
        startup.app.run();

        EXPECT_EQ(shownBeforeChoosing, "full") << c.name << ": the Desktop was met before the choice";
        ASSERT_TRUE(left && right) << c.name;
        EXPECT_EQ(left->minX(), 8) << c.name;
        EXPECT_EQ(right->maxX(), 1432) << c.name;
        // The outer edges checked above are the same for both layouts, so the inner edges decide.
        // Halves meet near 720, hence a left window ending before 800 and a right one starting
        // after 700; under Full both windows span 8 to 1432.
        if (c.twoColumns) {
            EXPECT_LT(left->maxX(), 800) << c.name << ": the left half";
            EXPECT_GT(right->minX(), 700) << c.name << ": the right half";
        } else {
            EXPECT_EQ(left->maxX(), 1432) << c.name << ": Full, as the Desktop was given";
            EXPECT_EQ(right->minX(), 8) << c.name;
        }
    }
}

// Getting Started opens while the finished version is 3 or lower, on its
// Controls page after the relaunch that followed the permission grant.
TEST(OnboardingStartup, GettingStartedOpensUpToVersionThreeAndResumesAtTheControlsPage) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> completedVersion;
        bool resumeArgument;
        bool opens;
        const char* progress;
    };
    // The rows pin the boundary between 3 and 4. The last one also shows that the resume argument
    // does not open the window by itself once version 4 is recorded.
    const Case cases[] = {
        {"never started, resumed", std::nullopt, true, true, "STEP 5 OF 5"},
        {"version 3, resumed", 3, true, true, "STEP 5 OF 5"},
        {"version 3, plain launch", 3, false, true, "STEP 1 OF 5"},
        {"version 4, resumed", 4, true, false, ""},
    };
    for (const Case& c : cases) {
        StartupHarness::Options options;
        if (c.resumeArgument) options.arguments = {"--resume-accessibility-setup"};
        FirstLaunch startup(std::move(options));
        if (c.completedVersion) startup.app.userDefaults().setInteger("onboardingCompletedVersion", *c.completedVersion);
        bool open = false;
        std::string progress;
        startup.app.at(1, [&] {
            const auto onboarding = startup.components().menuBar->onboardingController();
            open = onboarding->isOpen();
            // The window state is read only while the window is open; otherwise progress stays
            // empty, which is what the last row expects.
            if (open) progress = onboarding->windowState().progress;
        });
        startup.app.quitAt(2);
        startup.app.run();

        EXPECT_EQ(open, c.opens) << c.name;
        EXPECT_EQ(progress, c.progress) << c.name;
    }
}

TEST(OnboardingStartup, AnUncleanPreviousRunIsOfferedInTheMenu) {
    for (const bool unclean : {false, true}) {
        FirstLaunch startup;
        bool offered = false;
        // The fixture cleared this key. With version 4 recorded Getting Started stays closed, so
        // the two runs differ only in the file written below.
        startup.app.userDefaults().setInteger("onboardingCompletedVersion", 4);
        // The file has to be there before run() to count as left by an earlier run. The fixture
        // has already created the folder.
        if (unclean) writeFile(startup.app.settingsFolder() / "run-in-progress.json", std::string(R"({"version":"1"})"));
        startup.app.at(2, [&] {
            for (const StatusMenuItem& item : startup.components().menuBar->menuItems()) {
                if (item.title == "Previous Session Ended Unexpectedly…") offered = true;
            }
        });
        startup.app.quitAt(3);
        startup.app.run();
        EXPECT_EQ(offered, unclean);
    }
}

}  // namespace
}  // namespace corvane::testing
