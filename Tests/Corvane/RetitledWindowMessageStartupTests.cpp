// The messages of the running program name a window by the title it shows
// when the message is made. While nothing shows titles (no palette, no Find
// Window) and no window rule tests them, a retitle is not kept on the
// window's record, so a message that took the record's title would name one
// the window no longer shows.

#include "StartupHarness.hpp"
#include "Support/VirtualKeyCodes.hpp"

#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

constexpr std::uint32_t kMoveToWorkAreaModifiers = hot_key_modifier::kOption | hot_key_modifier::kShift;
// Control+Option+M is recorded for "Move Window to Next Layer".
constexpr std::uint32_t kMoveToLayerModifiers = hot_key_modifier::kControl | hot_key_modifier::kOption;

// One display in two halves: "Editor - Draft" in the left one has the
// keyboard, "Mail - Inbox" fills the right one. A second Desktop holds no
// window.
struct RetitleRun {
    RetitleRun() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        first = app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000E1A1")});
        second = app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000E1B2")});
        mail = app.world()->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail"});
        const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
        inbox = app.world()->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(760, 60, 600, 700), .focused = false});
        draft = app.world()->openWindow({.pid = editor, .title = "Draft", .frame = Rect(40, 60, 600, 700), .focused = true});
        std::filesystem::create_directories(app.settingsFolder());
        writeFile(app.settingsFolder() / "layouts.json",
                  std::string(R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
                              R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})"));
        writeFile(app.settingsFolder() / "hotkeys.json", std::string(R"({"42": {"keyCode": 46, "modifiers": 6144, "display": "Control+Option+M"}})"));
    }

    std::shared_ptr<SimHotKeys> hotKeys() { return std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys); }
    void press(std::uint32_t key, std::uint32_t modifiers) { EXPECT_TRUE(hotKeys()->press(key, modifiers)); }

    StartupHarness app;
    SpaceID first{}, second{};
    ProcessID mail{};
    WindowNumber inbox{}, draft{};
};

TEST(RetitledWindowMessageStartup, EachCommandsMessageNamesTheTitleTheWindowShowsNow) {
    struct Case {
        const char* name;
        bool retitlesDraft;  // else Inbox
        bool needsASecondLayer;
        std::function<void(RetitleRun&)> act;
        // The category of the message and how it starts.
        std::string category;
        std::string expectedStart;
    };
    const std::vector<Case> cases{
        {"a focus key to the other WorkArea's window", false, false, [](RetitleRun& run) { run.press(kVirtualKeyL, hot_key_modifier::kOption); }, "hotkey",
         "[hotkey] Focused Desktop 1, WorkArea 2: Mail - Outbox (3)."},
        {"a focus key to a window whose application refuses to activate", false, false,
         [](RetitleRun& run) {
             run.app.world()->configureApplication(run.mail, [](SimApplication& state) { state.acceptsActivation = false; });
             run.press(kVirtualKeyL, hot_key_modifier::kOption);
         },
         "hotkey", "[hotkey] Could not confirm focused-window and front-order convergence for Mail - Outbox (3)."},
        {"a move of the focused window to the other WorkArea", true, false, [](RetitleRun& run) { run.press(kVirtualKeyL, kMoveToWorkAreaModifiers); }, "hotkey",
         "[hotkey] Assigned Editor - vim notes to Desktop 1, WorkArea 2."},
        {"a move of the focused window to the next layer", true, true, [](RetitleRun& run) { run.press(kVirtualKeyM, kMoveToLayerModifiers); }, "hotkey",
         "[hotkey] Moved Editor - vim notes to layer \u201CWork\u201D"},
        // Back on the Desktop, the window that kept the keyboard is its saved
        // front already: nothing is focused again.
        {"a visit back to the Desktop whose front it is", true, false,
         [](RetitleRun& run) {
             run.app.world()->showSpace(run.second);
             run.app.world()->showSpace(run.first);
         },
         "desktop", "[desktop] Visited Desktop 1; saved fronts restored. Focused Desktop 1, WorkArea 1: Editor - vim notes."},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RetitleRun run;
        if (testCase.needsASecondLayer) {
            run.app.at(0.5, [&] {
                const auto& layers = run.app.session()->components().layerCommands;
                layers->createLayer("Work", std::nullopt);
                layers->activateAdjacentLayer(1, std::nullopt);
            });
        }
        std::set<std::string> keptAfterRetitle;
        run.app.at(1, [&] {
            if (testCase.retitlesDraft) {
                run.app.world()->setWindowTitle(run.draft, "vim notes");
            } else {
                run.app.world()->setWindowTitle(run.inbox, "Outbox (3)");
            }
        });
        run.app.at(1.5, [&] {
            keptAfterRetitle = run.app.modelWindowTitles();
            testCase.act(run);
        });
        run.app.quitAt(2.5);
        run.app.run();

        EXPECT_EQ(keptAfterRetitle, (std::set<std::string>{"Draft", "Inbox"})) << "the records keep the titles they were made with";
        const std::vector<std::string> lines = run.app.messages(testCase.category);
        EXPECT_TRUE(std::ranges::any_of(lines, [&](const std::string& line) { return line.starts_with(testCase.expectedStart); }))
            << ::testing::PrintToString(lines);
        const std::string oldName = testCase.retitlesDraft ? "Editor - Draft" : "Mail - Inbox";
        EXPECT_FALSE(std::ranges::any_of(lines, [&](const std::string& line) { return line.find(oldName) != std::string::npos; }))
            << ::testing::PrintToString(lines);
    }
}

}  // namespace
}  // namespace corvane::testing
