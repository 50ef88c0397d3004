// The front each WorkArea shows in the whole start-up routine: after every
// kind of committed stack change (a window moved out, an undo that brings it
// back, a closed front, a switch back to a layer, a restart restore's
// finish) the window furthest in front among a WorkArea's windows on screen
// is the one its model keeps in front, and the keyboard stays where it was.

#include "StartupHarness.hpp"

#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/restore/RestartRestoreJournal.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/sim/SimHotKeys.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace corvane::testing {
namespace {

// Option+Shift+L moves the focused window right; Control+Option+L is
// recorded for "Next Layer".
constexpr std::uint32_t kOptionShift = 0xA00;
constexpr std::uint32_t kControlOptionModifiers = 0x1800;

void stageHalves(StartupHarness& app) {
    writeHalvesLayout(app.settingsFolder());
    writeFile(app.settingsFolder() / "hotkeys.json", std::string(R"({"40": {"keyCode": 37, "modifiers": 6144, "display": "Control+Option+L"}})"));
}

// Every WorkArea of the shown Desktop whose front is not the furthest in
// front of its stack's windows on screen, as "WorkArea 1: front Draft 2,
// shown Draft 1"; empty when each shows its front.
std::vector<std::string> frontsNotShown(StartupHarness& app) {
    const auto& components = app.session()->components();
    const std::vector<WindowNumber> order = app.world()->onScreenOrder();
    return components.modelRuntime->queue()->syncResult([&] {
        std::vector<std::string> wrong;
        for (const auto& [key, profile] : components.modelRuntime->components().profileStore->profilesBySpaceID()) {
            if (!profile->isInitialized()) continue;
            for (const auto& [id, workArea] : profile->workAreas()) {
                const auto stack = workArea->windows();
                const int front = workArea->focusedIndex();
                if (front < 0 || front >= static_cast<int>(stack.size())) continue;
                const auto onTop = std::ranges::find_if(order, [&](WindowNumber number) {
                    return std::ranges::any_of(stack, [&](const auto& window) { return window->windowID() == static_cast<std::int64_t>(number); });
                });
                if (onTop == order.end()) continue;
                const auto& wanted = stack[static_cast<std::size_t>(front)];
                if (wanted->windowID() == static_cast<std::int64_t>(*onTop)) continue;
                const auto shown = std::ranges::find_if(stack, [&](const auto& window) { return window->windowID() == static_cast<std::int64_t>(*onTop); });
                wrong.push_back("WorkArea " + std::to_string(id) + ": front " + wanted->title() + ", shown " + (*shown)->title());
            }
        }
        return wrong;
    });
}

bool press(StartupHarness& app, std::uint32_t key, std::uint32_t modifiers) {
    return std::dynamic_pointer_cast<SimHotKeys>(app.platform().hotKeys)->press(key, modifiers);
}

// Four drafts of one application stacked in the left half, one note in
// the right; the drafts' application has the keyboard.
struct FrontScene {
    // Behind the program's back, as another client's restack would: the
    // scene's windows in reverse stacking order, the focused one kept on top.
    void reverseStacking() {
        const auto frontmost = app.world()->frontmostPID();
        const auto focused = frontmost ? app.world()->focusedWindow(*frontmost) : std::nullopt;
        std::vector<WindowNumber> scene = drafts;
        scene.push_back(note);
        app.world()->configure([&](SimDesktopState& state) {
            std::vector<std::size_t> positions;
            std::vector<WindowNumber> ours;
            for (std::size_t position = 0; position < state.zOrder.size(); ++position) {
                if (std::ranges::find(scene, state.zOrder[position]) == scene.end()) continue;
                positions.push_back(position);
                ours.push_back(state.zOrder[position]);
            }
            std::ranges::reverse(ours);
            if (focused && std::erase(ours, *focused) > 0) ours.insert(ours.begin(), *focused);
            for (std::size_t index = 0; index < positions.size(); ++index) state.zOrder[positions[index]] = ours[index];
        });
    }

    FrontScene() {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "FRONTS-DESKTOP"});
        stageHalves(app);
        const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes"});
        note = app.world()->openWindow({.pid = notes, .title = "Note", .frame = Rect(800, 100, 500, 400)});
        editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor", .activates = true});
        for (int index = 1; index <= 4; ++index) {
            drafts.push_back(app.world()->openWindow({.pid = editor, .title = "Draft " + std::to_string(index), .frame = Rect(60 + 30 * index, 100, 500, 400)}));
        }
    }

    StartupHarness app;
    ProcessID editor{};
    WindowNumber note{};
    std::vector<WindowNumber> drafts;
};

// The model's front of the WorkArea on the shown Desktop.
std::optional<WindowNumber> modelFront(StartupHarness& app, std::int64_t workAreaID) {
    const auto& components = app.session()->components();
    return components.modelRuntime->queue()->syncResult([&]() -> std::optional<WindowNumber> {
        for (const auto& [key, profile] : components.modelRuntime->components().profileStore->profilesBySpaceID()) {
            if (!profile->isInitialized() || !profile->workAreas().contains(workAreaID)) continue;
            const auto& workArea = profile->workAreas().at(workAreaID);
            const auto stack = workArea->windows();
            const int front = workArea->focusedIndex();
            if (front < 0 || front >= static_cast<int>(stack.size()) || !stack[static_cast<std::size_t>(front)]->windowID()) continue;
            return static_cast<WindowNumber>(*stack[static_cast<std::size_t>(front)]->windowID());
        }
        return std::nullopt;
    });
}

TEST(WorkAreaFrontStartup, EachStackChangeLeavesEveryWorkAreaShowingItsFront) {
    FrontScene scene;
    StartupHarness& app = scene.app;
    struct Step {
        std::string change;
        std::function<void()> act;
        // A layer switch focuses the layer's window; nothing else may.
        bool keepsTheKeyboard = true;
    };
    const std::vector<Step> steps{
        {"the focused window moved out", [&] { EXPECT_TRUE(press(app, kVirtualKeyL, kOptionShift)); }},
        {"the move undone", [&] { EXPECT_EQ(app.session()->components().layoutManager->undoLastWindowOperation(), "Undid Move Window."); }},
        {"the focused window moved out again", [&] { EXPECT_TRUE(press(app, kVirtualKeyL, kOptionShift)); }},
        {"the front of the other half closed", [&] {
             const auto front = modelFront(app, 1);
             ASSERT_TRUE(front);
             app.world()->closeWindow(*front);
         }},
        {"a new layer and back", [&] {
             app.session()->components().layerCommands->createLayer("Work", std::nullopt);
             EXPECT_TRUE(press(app, kVirtualKeyL, kControlOptionModifiers));
         }, false},
    };
    std::map<std::string, std::vector<std::string>> wrongAfter;
    std::map<std::string, std::optional<WindowNumber>> keyboardBefore;
    std::map<std::string, std::optional<WindowNumber>> keyboardAfter;
    const auto keyboard = [&]() -> std::optional<WindowNumber> {
        const auto front = app.world()->frontmostPID();
        return front ? app.world()->focusedWindow(*front) : std::nullopt;
    };
    double at = 1;
    for (const Step& step : steps) {
        app.at(at, [&] {
            keyboardBefore[step.change] = keyboard();
            // Whatever the stacking was before the change, the change decides what each WorkArea shows.
            scene.reverseStacking();
            step.act();
        });
        app.at(at + 0.9, [&] {
            wrongAfter[step.change] = frontsNotShown(app);
            keyboardAfter[step.change] = keyboard();
        });
        at += 1;
    }
    app.quitAt(at);
    app.run();

    for (const Step& step : steps) {
        EXPECT_EQ(wrongAfter[step.change], std::vector<std::string>{}) << step.change << "\n" << ::testing::PrintToString(app.messages("hotkey"));
        if (step.keepsTheKeyboard) EXPECT_EQ(keyboardAfter[step.change], keyboardBefore[step.change]) << step.change;
    }
}

// A dialog the drafts' application opened over the left half has the
// keyboard while another draft covers that half's front: a change elsewhere
// (the note closes) must not raise the front over the dialog, which no stack
// holds, nor take the keyboard from it.
TEST(WorkAreaFrontStartup, AFrontIsNotRaisedOverAFocusedDialogThatLiesOverIt) {
    FrontScene scene;
    StartupHarness& app = scene.app;
    WindowNumber dialog{};
    std::optional<WindowNumber> onTop;
    std::optional<WindowNumber> keyboard;
    app.at(1, [&] {
        dialog = app.world()->openWindow({.pid = scene.editor, .title = "Save Changes", .frame = Rect(150, 300, 400, 300), .subrole = "AXDialog"});
        scene.reverseStacking();
    });
    app.at(2, [&] { app.world()->closeWindow(scene.note); });
    app.at(3, [&] {
        const auto order = app.world()->onScreenOrder();
        if (!order.empty()) onTop = order.front();
        keyboard = app.world()->focusedWindow(scene.editor);
    });
    app.quitAt(3.5);
    app.run();

    EXPECT_EQ(onTop, dialog) << ::testing::PrintToString(app.messages("desktop"));
    EXPECT_EQ(keyboard, dialog);
}

// A power-off seals the journal with the left half's front; the next launch
// opens the drafts anew with that one at the back, and the restore's finish
// shows it in front again while the keyboard stays on the note.
TEST(WorkAreaFrontStartup, ARestartRestoreShowsTheSavedFrontOfAnUnfocusedWorkArea) {
    // The drafts by title number, opened in `order`; the note last, with the keyboard.
    const auto stage = [](StartupHarness& app, const std::vector<int>& order) {
        const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        app.world()->addSpace(display, {.uuid = "FRONTS-RESTORE-DESKTOP"});
        stageHalves(app);
        const ProcessID editor = app.world()->launchApplication({.bundleIdentifier = "com.example.editor", .name = "Editor"});
        std::map<int, WindowNumber> drafts;
        for (const int number : order) {
            drafts[number] = app.world()->openWindow({.pid = editor, .title = "Draft " + std::to_string(number), .frame = Rect(60 + 30 * number, 100, 500, 400)});
        }
        const ProcessID notes = app.world()->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes", .activates = true});
        const WindowNumber note = app.world()->openWindow({.pid = notes, .title = "Note", .frame = Rect(800, 100, 500, 400)});
        return std::pair{drafts, note};
    };
    Bytes sealed;
    int savedFront = 0;
    {
        StartupHarness app;
        const auto staged = stage(app, {1, 2, 3});
        app.at(2, [&] {
            const auto front = modelFront(app, 1);
            for (const auto& [number, window] : staged.first) {
                if (front == window) savedFront = number;
            }
            app.world()->systemWillPowerOff();
        });
        app.at(2.5, [&] { sealed = bytesOf(readFile(app.settingsFolder() / RestartRestoreJournal::kJournalFileName)); });
        app.quitAt(3);
        app.run();
        ASSERT_NE(savedFront, 0) << ::testing::PrintToString(app.allMessages());
        ASSERT_NE(textOf(sealed).find("\"sealedAt\""), std::string::npos) << textOf(sealed);
    }

    StartupHarness next;
    std::vector<int> order{savedFront};
    for (const int number : {1, 2, 3}) {
        if (number != savedFront) order.push_back(number);
    }
    const auto [drafts, note] = stage(next, order);
    writeFile(next.settingsFolder() / RestartRestoreJournal::kJournalFileName, sealed);
    std::vector<std::string> wrong{"not read"};
    std::optional<WindowNumber> restoredFront;
    std::optional<WindowNumber> keyboard;
    next.at(8, [&] {
        wrong = frontsNotShown(next);
        restoredFront = modelFront(next, 1);
        keyboard = next.world()->focusedWindow(*next.world()->frontmostPID());
    });
    next.quitAt(9);
    next.run();

    ASSERT_EQ(next.traces("restart-restore.started").size(), 1u) << ::testing::PrintToString(next.allMessages());
    EXPECT_EQ(restoredFront, drafts.at(savedFront));
    EXPECT_EQ(wrong, std::vector<std::string>{});
    EXPECT_EQ(keyboard, note);
}

}  // namespace
}  // namespace corvane::testing
