// Restart restore with real windows: corvane journals where three terminals
// sit in two WorkAreas; killed and started again within the same boot
// session, with one terminal dragged into the other half meanwhile, it puts
// every terminal back from placement memory and journals the same slots,
// without a restore run of its own (nothing was sealed).

#include "CorvaneCore/restore/RestartRestoreJournal.hpp"
#include "CorvaneCore/restore/RestartRestoreRun.hpp"
#include "CorvaneCore/restore/RestartRestoreFile.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11FrameReader.hpp"
#include "Support/X11TestDisplay.hpp"
#include "Support/X11Screenshot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/inotify.h>
#include <tuple>

namespace corvane::testing {
namespace {

// Two halves, and trace dumps on.
void stageRestoreHalves(const std::filesystem::path& home) {
    stageTraceDumps(home);
    stageHalvesLayout(home);
}

std::string restoreFileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Waits until the file's text differs from `before`; its new text, or none.
std::optional<std::string> waitForReplacedFile(X11TestDisplay& display, const std::filesystem::path& path, const std::string& before) {
    std::string now;
    if (!display.waitUntil([&] { return (now = restoreFileText(path)) != before && !now.empty(); }, 15)) return std::nullopt;
    return now;
}

// What the journal keeps of each slot that a restart would put back.
using JournalSlot = std::tuple<std::string, std::int64_t, std::int64_t, bool>;
std::vector<JournalSlot> journalSlots(const std::string& text) {
    std::vector<JournalSlot> slots;
    const auto envelope = restart_restore_file::decodeEnvelope(bytesOf(text));
    if (!envelope) return slots;
    for (const auto& slot : envelope->content.windows) slots.emplace_back(slot.bundleIdentifier, slot.workAreaID, slot.stackIndex, slot.isFront);
    std::ranges::sort(slots);
    return slots;
}

std::string restoreTraceDump(CorvaneProcess& corvane) {
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, (corvane.settingsFolder() / "trace-dumps").c_str(), IN_MOVED_TO);
    corvane.signal(SIGUSR1);
    const auto written = waitForFileMovedIn(watch);
    close(watch);
    return written ? restoreFileText(corvane.settingsFolder() / "trace-dumps" / *written) : std::string();
}

TEST(CorvaneOnX11, AKilledCorvaneStartedAgainPutsTheTerminalsBackAndJournalsTheSameSlots) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    X11FrameReader reader(display.displayName());
    // A paints itself orange, so the screen shows where it is.
    const auto painted = [](const std::string& colour) { return paintedTerminalCommand(colour); };
    const std::vector<X11TestWindow> terminals = {
        display.openTerminal({.title = "restore A", .className = "CorvaneRestoreA", .frame = Rect(60, 60, 360, 260)}, painted("rgb:c0/60/10")),
        display.openTerminal({.title = "restore B", .className = "CorvaneRestoreB", .frame = Rect(700, 60, 360, 260)}, painted("rgb:20/60/c0")),
        display.openTerminal({.title = "restore C", .className = "CorvaneRestoreC", .frame = Rect(760, 300, 360, 260)}, painted("rgb:20/a0/40")),
    };
    constexpr X11Pixel kOrange{0xC0, 0x60, 0x10};
    const auto halfColour = [&](int half) {
        return readX11Screen(display.connection(), display.root()).pixel(static_cast<int>(kTestScreenWidth / 4 * (2 * half - 1)), 400);
    };
    const X11TestWindow& a = terminals[0];
    const X11TestWindow& b = terminals[1];
    const X11TestWindow& c = terminals[2];
    std::optional<Rect> lastFrame;
    const auto inHalf = [&](const X11TestWindow& terminal, int half) {
        return display.waitUntil([&] { return (lastFrame = reader.frame(terminal)) && fillsTestScreenHalf(*lastFrame, half); }, 10);
    };

    std::unique_ptr<CorvaneProcess> corvane =
        std::make_unique<CorvaneProcess>(std::vector<std::string>{}, stageRestoreHalves, std::vector<std::string>{"DISPLAY=" + display.displayName()});
    const std::filesystem::path journal = corvane->settingsFolder() / RestartRestoreJournal::kJournalFileName;
    const std::filesystem::path placements = corvane->settingsFolder() / WindowPlacementStore::kFileName;
    ASSERT_TRUE(corvane->waitForError("Corvane started.\n")) << corvane->errorText();
    ASSERT_TRUE(inHalf(a, 1)) << corvane->errorText();
    ASSERT_TRUE(inHalf(b, 2)) << corvane->errorText();
    ASSERT_TRUE(inHalf(c, 2)) << corvane->errorText();
    // B to the front of its stack: the journal that says so is saved right
    // after the placements that say so.
    display.activate(b);
    std::string journalled;
    const auto bInFront = [&] {
        journalled = restoreFileText(journal);
        return std::ranges::any_of(journalSlots(journalled), [](const JournalSlot& slot) {
            return std::get<0>(slot) == "CorvaneRestoreB" && std::get<1>(slot) == 2 && std::get<3>(slot);
        });
    };
    // Corvane's start focuses the front of the WorkArea it selects, and
    // may still be confirming that when B is activated: as a user would,
    // B is activated again while it is not the active window.
    const auto bActivatedAndInFront = [&] {
        if (display.activeWindow() != b.id) display.activate(b);
        return bInFront();
    };
    ASSERT_TRUE(display.waitUntil(bActivatedAndInFront, 15)) << "active " << display.activeWindow() << " (B " << b.id << ")\n"
                                                              << journalled << "\n" << corvane->errorText() << freshTraceDump(*corvane);
    const auto placementsSayBInFront = [&] {
        const auto desktops = window_placement_file::decode(bytesOf(restoreFileText(placements)));
        if (!desktops) return false;
        for (const auto& [key, desktop] : *desktops) {
            for (const auto& layer : desktop.layers) {
                for (const auto& window : layer.windows) {
                    if (window.identity.windowID == static_cast<std::int64_t>(b.id) && window.isFront) return true;
                }
            }
        }
        return false;
    };
    ASSERT_TRUE(display.waitUntil(placementsSayBInFront, 10));
    const auto slotsBefore = journalSlots(journalled);
    ASSERT_EQ(slotsBefore.size(), 3u) << journalled;
    EXPECT_EQ(std::ranges::count_if(slotsBefore, [](const JournalSlot& slot) { return std::get<1>(slot) == 2; }), 2);

    // Killed: nothing is sealed or saved at quit. The user drags A into the right half meanwhile.
    corvane->signal(SIGKILL);
    corvane->finish();
    display.moveWindow(a, Rect(700, 400, 360, 260));
    ASSERT_TRUE(display.waitUntil([&] { return (lastFrame = reader.frame(a)) && lastFrame->minX() >= 640; }, 10));

    const std::string journalAfterKill = restoreFileText(journal);
    // The same settings, as after a restart of the program alone.
    const std::filesystem::path settings = corvane->settingsFolder();
    CorvaneProcess again(
        {},
        [&](const std::filesystem::path& newHome) {
            stageRestoreHalves(newHome);
            std::filesystem::copy(settings, newHome / "data" / "Corvane",
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        },
        {"DISPLAY=" + display.displayName()});
    const std::filesystem::path journalAgain = again.settingsFolder() / RestartRestoreJournal::kJournalFileName;
    ASSERT_TRUE(again.waitForError("Corvane started.\n")) << again.errorText();
    EXPECT_TRUE(inHalf(a, 1)) << again.errorText();
    EXPECT_TRUE(inHalf(b, 2)) << again.errorText();
    EXPECT_TRUE(inHalf(c, 2)) << again.errorText();
    // What the user sees: A fills the left half again, and not the right one.
    EXPECT_TRUE(display.waitUntil([&] { return halfColour(1) == kOrange; }, 10)) << describe(halfColour(1));
    EXPECT_NE(halfColour(2), kOrange);
    const auto journalledAgain = waitForReplacedFile(display, journalAgain, journalAfterKill);
    ASSERT_TRUE(journalledAgain) << again.errorText();
    EXPECT_EQ(journalSlots(*journalledAgain), slotsBefore) << *journalledAgain;

    // Same boot, nothing sealed: placement memory did it, no restore ran.
    const std::string dump = restoreTraceDump(again);
    EXPECT_FALSE(dump.empty());
    EXPECT_EQ(dump.find("restart-restore.started"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(again.settingsFolder() / RestartRestoreRun::kReportFileName));

    again.signal(SIGTERM);
    EXPECT_EQ(again.finish(), 0) << again.errorText();
    display.closeWindows(terminals);
}

}  // namespace
}  // namespace corvane::testing
