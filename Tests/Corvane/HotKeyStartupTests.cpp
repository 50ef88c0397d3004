// Global hot keys in the whole start-up routine: registered for a managed
// Desktop, left alone when the user does not want them, refused while their
// files cannot be read, and given back at quit.

#include "StartupHarness.hpp"

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/shell/AppConfiguration.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace corvane::testing {
namespace {

void stageManagedDesktop(StartupHarness& app) {
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000D0A1")});
}

struct HotKeyRun {
    std::vector<SimHotKey> registeredWhileRunning;
    std::vector<SimHotKey> registeredAfterQuit;
};

HotKeyRun runAndWatchHotKeys(StartupHarness& app) {
    auto hotKeys = std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys);
    HotKeyRun run;
    app.at(1, [&] { run.registeredWhileRunning = hotKeys->registrations(); });
    app.quitAt(2);
    app.run();
    run.registeredAfterQuit = hotKeys->registrations();
    return run;
}

bool registers(const std::vector<SimHotKey>& keys, const SimHotKey& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); }

TEST(HotKeyStartupTest, AManagedDesktopGetsEveryDefaultShortcutUntilQuit) {
    StartupHarness app;
    stageManagedDesktop(app);
    const HotKeyRun run = runAndWatchHotKeys(app);
    EXPECT_TRUE(registers(run.registeredWhileRunning, SimHotKey{4, 0x800, HotKeyID{0x56495641, 6}}));
    EXPECT_TRUE(registers(run.registeredWhileRunning, SimHotKey{44, 0x100, HotKeyID{0x56495641, 35}}));
    EXPECT_EQ(run.registeredWhileRunning.size(), 15u);
    EXPECT_TRUE(run.registeredAfterQuit.empty());
}

TEST(HotKeyStartupTest, NothingIsRegisteredWhenTheUserTurnedHotKeysOff) {
    StartupHarness app;
    stageManagedDesktop(app);
    app.userDefaults().setValue(GlobalHotKeyManager::kDesiredEnabledKey, false);
    EXPECT_TRUE(runAndWatchHotKeys(app).registeredWhileRunning.empty());
}

// A link at the path is the user's and is never moved aside: with nothing
// to restore, the files wait for a reset and only the interface commands,
// which need no file, are registered.
TEST(HotKeyStartupTest, AShortcutFileThatCannotBeMovedAsideLeavesOnlyTheInterfaceCommandsRegistered) {
    StartupHarness app;
    stageManagedDesktop(app);
    std::filesystem::create_directories(app.settingsFolder());
    writeFile(app.settingsFolder() / "elsewhere.json", Bytes{'{', 'x'});
    std::filesystem::create_symlink(app.settingsFolder() / "elsewhere.json", app.settingsFolder() / "hotkeys.json");
    writeFile(app.settingsFolder() / "hotkeys.json.backup", Bytes{'{', 'y'});
    const HotKeyRun run = runAndWatchHotKeys(app);
    const std::vector<std::string> lines = app.messages("hotkey");
    const auto line = std::find_if(lines.begin(), lines.end(), [](const std::string& text) {
        return text.starts_with("Hotkey event handling could not start: ") &&
               text.ends_with("Hotkey settings must be reset before they can be changed.");
    });
    EXPECT_NE(line, lines.end());
    std::vector<std::uint32_t> ids;
    for (const SimHotKey& key : run.registeredWhileRunning) ids.push_back(key.id.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{35, 36, 37}));
}

// A damaged file with a damaged backup is moved aside for the defaults:
// every default shortcut works, the file is named once, and nothing waits.
TEST(HotKeyStartupTest, ADamagedShortcutFileGivesWayToTheDefaultsAndEveryShortcutIsRegistered) {
    StartupHarness app;
    stageManagedDesktop(app);
    std::filesystem::create_directories(app.settingsFolder());
    writeFile(app.settingsFolder() / "hotkeys.json", Bytes{'{', 'x'});
    writeFile(app.settingsFolder() / "hotkeys.json.backup", Bytes{'{', 'y'});
    const HotKeyRun run = runAndWatchHotKeys(app);
    const std::vector<std::string> lines = app.messages("hotkey");
    EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& text) { return text.find("Hotkey settings: ") != std::string::npos; }), 1);
    EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& text) { return text.find("must be reset") != std::string::npos; }), 0);
    std::set<std::uint32_t> ids;
    for (const SimHotKey& key : run.registeredWhileRunning) ids.insert(key.id.id);
    for (const HotKeyCommand command : {HotKeyCommand::showCommandPalette, HotKeyCommand::focusWorkAreaLeft, HotKeyCommand::assignWorkAreaDown}) {
        EXPECT_TRUE(ids.contains(hotKeyCommandID(command))) << hotKeyCommandTitle(command);
    }
}

}  // namespace
}  // namespace corvane::testing
