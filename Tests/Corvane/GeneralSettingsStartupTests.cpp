// The appearance store, Open at login and the Settings window in the whole
// start-up routine: a stored gap tiles the windows, the palette's Settings
// row opens the window on General, and a first launch stores its wish to
// start at login without registering anything.

#include "StartupHarness.hpp"

#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvaneCore/menubar/LaunchAtLoginController.hpp"
#include "CorvaneCore/palette/CommandPaletteCommandPerformer.hpp"
#include "CorvaneCore/restore/RestartRestoreJournal.hpp"
#include "CorvaneCore/settings/UnifiedSettingsController.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/sim/SimLoginItems.hpp"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// One display split into two halves, a window in each.
struct HalvesStartup {
    // Only sets the scene; nothing runs until the test calls run(). Tests can therefore still
    // change the user defaults and services after construction.
    HalvesStartup() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000A11A")});
        const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
        // Both windows start away from their tiled places, at x 40 and 800, so a left edge at 20
        // can only come from tiling.
        left = app.world()->openWindow({.pid = editor, .title = "Left", .frame = Rect(40, 60, 600, 700), .focused = true});
        right = app.world()->openWindow({.pid = editor, .title = "Right", .frame = Rect(800, 60, 600, 700)});
        std::filesystem::create_directories(app.settingsFolder());
        // On the 1440 wide display the ratios give two WorkAreas of 720, from 0 to 720 and from
        // 720 to 1440, before any gap is taken off.
        writeFile(app.settingsFolder() / "layouts.json",
                  std::string(R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
                              R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})"));
    }

    // Declared first and therefore built before the constructor body, which uses it to open the
    // windows.
    StartupHarness app;
    WindowNumber left = 0;
    WindowNumber right = 0;
};

void storeAppearance(SimUserDefaults& defaults, const std::string& json) {
    // Stores the JSON as raw bytes under the store's own key, without going through the store. It
    // has to happen before run() for the start-up to find it.
    defaults.setData(AppearanceSettingsStore::kDefaultsKey, DefaultsData(json.begin(), json.end()));
}

TEST(GeneralSettingsStartup, AStoredGapTilesTheWindowsThatFarApart) {
    HalvesStartup startup;
    storeAppearance(startup.app.userDefaults(),
                    R"({"showWorkAreaBorders":true,"borderColorMode":"systemAccent","customBorderColor":{"red":0,"green":0.5,"blue":1},"windowGap":20})");
    // Stays empty if the callback below never runs, which the ASSERT after the run turns into a
    // plain failure instead of a bad dereference.
    std::optional<Rect> left;
    std::optional<Rect> right;
    std::int64_t gap = 0;
    startup.app.at(2, [&] {
        // The session is read while the app runs and the values are copied out, so the checks
        // after run() do not depend on it.
        gap = startup.app.session()->components().appearanceSettings->settings().windowGap;
        left = startup.app.world()->accessibilityFrame(startup.left);
        right = startup.app.world()->accessibilityFrame(startup.right);
    });
    startup.app.quitAt(3);
    startup.app.run();

    EXPECT_EQ(gap, 20);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->minX(), 20) << "the full gap at the display's edge";
    // With a gap of 20 the windows share 1440 - 3 * 20 = 1380: one gap at either edge and one
    // between them, not two.
    EXPECT_EQ(right->minX() - left->maxX(), 20) << "the gap once between neighbours";
    EXPECT_EQ(right->maxX(), 1420);
}

TEST(GeneralSettingsStartup, ThePalettesSettingsRowOpensTheWindowOnGeneralAndRulesOnRules) {
    HalvesStartup startup;
    std::optional<SettingsPageModel> shown;
    bool open = false;
    // Starts on a page other than the expected one, so the last check cannot pass unless the
    // second command took effect.
    SettingsPage rulesPage = SettingsPage::general;
    startup.app.at(1, [&] {
        auto& components = startup.app.session()->components();
        components.commandPalettePerformer->execute({command_palette_action::ShowSettings{}});
        open = components.unifiedSettings->isOpen();
        // Copied before the next command, which moves the same window on to Rules.
        shown = components.unifiedSettings->shownPageModel();
        components.commandPalettePerformer->execute({command_palette_action::ShowWindowRules{}});
        rulesPage = components.unifiedSettings->selectedPage();
    });
    startup.app.quitAt(2);
    startup.app.run();

    EXPECT_TRUE(open);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, "General");
    EXPECT_EQ(rulesPage, SettingsPage::rules);
}

TEST(GeneralSettingsStartup, AFirstLaunchStoresItsWishToOpenAtLoginAndRegistersNothing) {
    HalvesStartup startup;
    // With no completed version stored at all, the start-up takes this for a first launch. Compare
    // the next test, where version 4 leads to "disabled".
    startup.app.userDefaults().removeValue("onboardingCompletedVersion");
    startup.app.quitAt(2);
    startup.app.run();

    const auto stored = startup.app.userDefaults().dataValue("launchAtLoginPreferenceState");
    ASSERT_TRUE(stored);
    // Compares the exact bytes, so key order and the lack of spaces are part of what is checked.
    EXPECT_EQ(std::string(stored->begin(), stored->end()), R"({"schemaVersion":1,"mode":"enableRequested"})");
    const auto loginItems = std::dynamic_pointer_cast<SimLoginItems>(startup.app.platform().loginItems);
    // The cast gives null if the platform holds another kind of login items, and script() must not
    // be called on that.
    ASSERT_TRUE(loginItems);
    EXPECT_EQ(loginItems->script().registerCalls, 0);
}

TEST(GeneralSettingsStartup, AUserWhoFinishedGettingStartedStartsDisabled) {
    HalvesStartup startup;
    // No preference is stored beforehand, so the "disabled" expected below is written by the
    // start-up itself.
    startup.app.userDefaults().setInteger("onboardingCompletedVersion", 4);
    startup.app.quitAt(2);
    startup.app.run();

    const auto stored = startup.app.userDefaults().dataValue("launchAtLoginPreferenceState");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), R"({"schemaVersion":1,"mode":"disabled"})");
}

// A copy that may open at login by itself, with the wish to open at login
// stored: the start-up's reconciliation registers it only once Getting
// Started was finished in its current version (above 3).
TEST(GeneralSettingsStartup, TheStartUpRegistersTheWishedLoginItemOnlyAfterGettingStartedVersionFour) {
    // The two values sit on either side of the limit: 3 must not register, 4 must.
    for (const std::int64_t completedVersion : {3, 4}) {
        SCOPED_TRACE(completedVersion);
        HalvesStartup startup;
        // Set before run(), so that eligibility cannot be what holds registration back and the
        // completed version alone decides.
        startup.app.services().launchAtLoginEligibility = LaunchAtLoginEligibility::automatic();
        startup.app.userDefaults().setInteger("onboardingCompletedVersion", completedVersion);
        const std::string wish = R"({"schemaVersion":1,"mode":"enableRequested"})";
        startup.app.userDefaults().setData("launchAtLoginPreferenceState", DefaultsData(wish.begin(), wish.end()));
        startup.app.quitAt(2);
        startup.app.run();

        const auto loginItems = std::dynamic_pointer_cast<SimLoginItems>(startup.app.platform().loginItems);
        ASSERT_TRUE(loginItems);
        // For 3: no call, status notRegistered and the stored wish unchanged. For 4: one call,
        // status enabled and the stored mode turned from "enableRequested" to "registered".
        const bool registers = completedVersion > 3;
        EXPECT_EQ(loginItems->script().registerCalls, registers ? 1 : 0);
        EXPECT_EQ(loginItems->script().status, registers ? LoginItemStatus::enabled : LoginItemStatus::notRegistered);
        const auto stored = startup.app.userDefaults().dataValue("launchAtLoginPreferenceState");
        ASSERT_TRUE(stored);
        EXPECT_EQ(std::string(stored->begin(), stored->end()), registers ? R"({"schemaVersion":1,"mode":"registered"})" : wish);
    }
}

// Finds the box by its visible title and returns a copy, which stays valid after the page model is
// gone. Rows of other kinds are passed over, and a page without the box gives nullopt.
std::optional<SettingsCheckBox> restoreCheckBox(const SettingsPageModel& page) {
    for (const auto& row : page.rows) {
        if (const auto* box = std::get_if<SettingsCheckBox>(&row); box && box->title == "Restore windows after restart") return *box;
    }
    return std::nullopt;
}

// The General page's restore check box stands for the journal this process
// keeps: switching it off stops the journal and deletes its file, and no
// journal means no check box.
TEST(GeneralSettingsStartup, TheRestoreCheckBoxSwitchesTheJournalAndShowsOnlyWithOne) {
    for (const std::string environment : {"1", "0"}) {
        // The environment is handed over on construction, so this test builds its own harness
        // instead of using HalvesStartup.
        StartupHarness app({.environment = {{"CORVANE_RESTART_RESTORE", environment}}});
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000A11A")});
        const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500), .focused = true});
        std::optional<SettingsCheckBox> before;
        std::optional<SettingsCheckBox> after;
        bool journalBefore = false;
        const auto journalFile = app.settingsFolder() / RestartRestoreJournal::kJournalFileName;
        app.at(3, [&] {
            auto& settings = *app.session()->components().unifiedSettings;
            settings.show();
            // Looked up before the box is switched off, since that deletes the file. It shows that
            // the later absence is a real change.
            journalBefore = std::filesystem::exists(journalFile);
            if (const auto page = settings.shownPageModel()) before = restoreCheckBox(*page);
            // The false is the new state of the box. Without a journal there is no box, and
            // nothing is performed.
            if (before) settings.perform(SettingsAction::restartRestoreToggled, false);
        });
        // The page reads its state again on its next refresh.
        app.at(5.5, [&] {
            // The window is still open from the first callback, so this reads the refreshed page
            // without calling show() again.
            if (const auto page = app.session()->components().unifiedSettings->shownPageModel()) after = restoreCheckBox(*page);
        });
        app.quitAt(6);
        app.run();

        // With "0" the missing box is all there is to check; the assertions below need one.
        if (environment == "0") {
            EXPECT_FALSE(before) << "no journal, no check box";
            continue;
        }
        ASSERT_TRUE(before);
        EXPECT_TRUE(before->isOn);
        EXPECT_TRUE(journalBefore);
        ASSERT_TRUE(after);
        EXPECT_FALSE(after->isOn);
        EXPECT_EQ(app.userDefaults().boolValue("restartRestoreEnabled"), false);
        // Checked after the app has quit, so a journal written again on the way out would be
        // noticed too.
        EXPECT_FALSE(std::filesystem::exists(journalFile)) << "switched off, the journal is deleted and not written again";
    }
}

}  // namespace
}  // namespace corvane::testing
