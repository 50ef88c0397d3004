// The stack hot keys in the whole start-up routine: with three windows
// stacked in the one WorkArea, "Move window later in stack" reorders the
// stack through the explicit-operation gate.

#include "StartupHarness.hpp"

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane::testing {
namespace {

// Control+Option+Y, recorded for "Move window later in stack".
constexpr std::uint32_t kLaterKeyCode = 16;
// 0x1800 is 0x1000 for Control plus 0x800 for Option, 6144 in decimal, which is the "modifiers"
// number the test writes into hotkeys.json. The two have to stay equal, as must key code 16.
constexpr std::uint32_t kLaterModifiers = 0x1800;

// Reads the titles on the model runtime's queue and returns copies in the order the WorkArea holds
// them. It looks at the first profile only, so it suits a stage with one Desktop, and it returns
// an empty list while there is no profile.
std::vector<std::string> stackTitles(const CorvaneAppSession::Components& components) {
    return components.modelRuntime->queue()->syncResult([&] {
        std::vector<std::string> titles;
        const auto& profiles = components.profileStore->profilesBySpaceID();
        if (profiles.empty()) return titles;
        for (const auto& window : profiles.begin()->second->workAreas().at(1)->windows()) titles.push_back(window->title());
        return titles;
    });
}

TEST(StackReorderStartup, MoveWindowLaterInStackReordersTheStagedStack) {
    StartupHarness app;
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000D0A2")});
    const ProcessID mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail"});
    const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes"});
    const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
    // The frames need not overlap for the windows to share a stack: Notes spans 300 to 800
    // horizontally and Draft starts at 800, yet the test expects all three in WorkArea 1.
    app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 500, 400)});
    app.world()->openWindow({.pid = notes, .title = "Notes", .frame = Rect(300, 150, 500, 400)});
    app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(800, 150, 500, 400)});
    std::filesystem::create_directories(app.settingsFolder());
    writeFile(app.settingsFolder() / "hotkeys.json", std::string(R"({"39": {"keyCode": 16, "modifiers": 6144, "display": "Control+Option+Y"}})"));

    std::vector<std::string> before, after;
    app.at(1, [&] {
        // Taken before the press in the same callback, so it is the order the hot key starts from.
        // The second reading follows one second later.
        before = stackTitles(app.session()->components());
        EXPECT_TRUE(std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(kLaterKeyCode, kLaterModifiers));
    });
    app.at(2, [&] { after = stackTitles(app.session()->components()); });
    app.quitAt(3);
    app.run();

    const auto lines = app.messages("hotkey");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[hotkey] Reordered window in WorkArea 1."), lines.end()) << ::testing::PrintToString(lines);
    // Three titles show that every staged window reached WorkArea 1 before the press. Without this
    // check, a smaller stack could still satisfy the comparisons below.
    ASSERT_EQ(before.size(), 3u);
    EXPECT_NE(after, before);
    // Sorting copies removes the order and leaves only the membership. Going from A, B, C to A, C,
    // B differs as a list but sorts to the same titles, while a lost or doubled window would make
    // the sorted lists differ. The test doesn't fix which window moves or where it lands.
    std::vector<std::string> sortedBefore = before, sortedAfter = after;
    std::ranges::sort(sortedBefore);
    std::ranges::sort(sortedAfter);
    EXPECT_EQ(sortedAfter, sortedBefore) << "the same windows, in another order";
}

}  // namespace
}  // namespace corvane::testing
