// A settings import as a user runs it on a real X display: three terminals
// fill the one WorkArea of the default layout; "Import Settings…" on the
// Settings window's "Backup & Diagnostics" page opens the open panel, the
// user types the archive's name, and the archive's two-column default
// takes over. Going from one WorkArea to two keeps every window in the
// first one, so the terminals are stacked in the left column and the right
// one is empty. A corvane killed (SIGKILL) just after the import replaced
// its first store file starts again with the one column, the files as
// before the import.

#include "X11SettingsWindowDriver.hpp"

#include "CorvaneCore/archive/CorvaneSettingsArchive.hpp"
#include "CorvanePlatform/Bytes.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11FrameReader.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace corvane::testing {
namespace {

// Virtual key codes of the archive's name, "a.json".
constexpr std::uint32_t kImportKeyA = 0x00;
constexpr std::uint32_t kImportKeyPeriod = 0x2F;
constexpr std::uint32_t kImportKeyJ = 0x26;
constexpr std::uint32_t kImportKeyS = 0x01;
constexpr std::uint32_t kImportKeyO = 0x1F;
constexpr std::uint32_t kImportKeyN = 0x2D;

// The test display's one WorkArea: the screen inset by the window gap.
const Rect kImportWorkArea(8, 8, kTestScreenWidth - 16, kTestScreenHeight - 16);

// Two halves as the default layout and no Desktop's own layers, so the
// shown Desktop takes the default; `layoutHotKeys` layout shortcuts make
// the hot-key step, after the layout files are replaced, take a while.
void writeTwoColumnArchive(const std::filesystem::path& path, int layoutHotKeys) {
    CorvaneSettingsArchive archive;
    archive.customLayouts = {LayoutDefinition{.id = "halves",
                                              .title = "Halves",
                                              .primaryWorkAreaID = 1,
                                              .workAreas = {{.id = 1, .xRatio = 0, .yRatio = 0, .widthRatio = 0.5, .heightRatio = 1},
                                                            {.id = 2, .xRatio = 0.5, .yRatio = 0, .widthRatio = 0.5, .heightRatio = 1}}}};
    archive.desktopLayers = std::map<std::string, DesktopLayerSet>{};
    archive.defaultLayoutID = "halves";
    for (int index = 0; index < layoutHotKeys; ++index) {
        archive.hotkeys.layoutBindings["layout-" + std::to_string(index)] = HotKeyBinding{18, 2048, "Option+1", std::nullopt};
    }
    const Bytes bytes = archive.encode();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string importFileText(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) return "absent";
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The store files an import replaces, by name.
std::map<std::string, std::string> importStoreFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const char* name : {"layouts.json", "space-layouts.json", "desktop-management.json", "excluded-apps.json", "hotkeys.json",
                             "layout-hotkeys.json", "window-rules.json", "launchers.json"}) {
        files[name] = importFileText(folder / name);
    }
    return files;
}

bool importFillsWorkArea(const Rect& frame) {
    return frame.minX() >= kImportWorkArea.minX() && frame.maxX() <= kImportWorkArea.maxX() &&
           kImportWorkArea.width() - frame.width() < kTerminalCellWidth && kImportWorkArea.height() - frame.height() < kTerminalCellHeight;
}

bool importFillsLeftColumn(const Rect& frame) {
    const double half = kTestScreenWidth / 2;
    return frame.minX() >= 0 && frame.maxX() <= half && frame.width() > half - 2 * 8 - kTerminalCellWidth;
}

// Three painted terminals, closed however the test ends.
struct ImportTerminals {
    explicit ImportTerminals(X11TestDisplay& display) : display(display) {
        for (std::size_t index = 0; index < colours.size(); ++index) {
            windows.push_back(display.openTerminal({.title = "import " + std::to_string(index + 1),
                                                    .className = "CorvaneImport" + std::to_string(index + 1),
                                                    .frame = Rect(60.0 + 300 * index, 60.0 + 40 * index, 360, 260)},
                                                   paintedTerminalCommand(colours[index].first)));
        }
    }
    ~ImportTerminals() { display.closeWindows(windows); }
    bool isTerminalColour(const X11Pixel& pixel) const {
        return std::any_of(colours.begin(), colours.end(), [&](const auto& colour) { return colour.second == pixel; });
    }

    X11TestDisplay& display;
    const std::vector<std::pair<std::string, X11Pixel>> colours{
        {"#C02020", {0xC0, 0x20, 0x20}}, {"#20C020", {0x20, 0xC0, 0x20}}, {"#2020C0", {0x20, 0x20, 0xC0}}};
    std::vector<X11TestWindow> windows;
};

// Opens the import panel from the Settings window and picks "a.json" in
// the home folder, as the user types it. False when the panel did not show
// or did not close with the choice.
bool importThroughTheSettingsWindow(X11TestDisplay& display, const CorvaneProcess& corvane, const std::filesystem::path& artefact) {
    if (openSettingsWindowThroughPalette(display, corvane) == 0) return false;
    pressBackupPageButton(display, 3);
    xcb_window_t panel = 0;
    const bool shown = display.waitUntil([&] { return (panel = settingsDriverWindowTitled(display, corvane.pid(), "Import Corvane Settings")) != 0; }, 20);
    const bool drawn = shown && display.waitUntil([&] { return settingsDriverFilePanelShowsText(display, panel, 60); }, 30);
    writeX11Screenshot(display.connection(), display.root(), artefact);
    EXPECT_TRUE(drawn) << "the open panel draws where the user reads it";
    if (!shown || !display.waitUntil([&] { return display.inputFocusIsIn(panel); }, 10)) return false;
    // On a busy machine letters typed as the panel takes the keyboard can be
    // lost, and the name's completion may take a Return: the name is typed
    // again over whatever the field holds (Control+A selects it).
    for (int attempt = 0; attempt < 3; ++attempt) {
        display.typeKey(settingsDriverKey(kImportKeyA), {settingsDriverKey(kVirtualKeyControl)});
        for (const auto letter : {kImportKeyA, kImportKeyPeriod, kImportKeyJ, kImportKeyS, kImportKeyO, kImportKeyN}) {
            display.typeKey(settingsDriverKey(letter));
        }
        for (int press = 0; press < 2; ++press) {
            display.typeKey(settingsDriverKey(kVirtualKeyReturn));
            if (display.waitUntil([&] { return settingsDriverWindowTitled(display, corvane.pid(), "Import Corvane Settings") == 0; }, 5)) return true;
        }
    }
    // What the user saw when the panel would not take the name.
    writeX11Screenshot(display.connection(), display.root(), artefact.parent_path() / ("unanswered-" + artefact.filename().string()));
    return false;
}

std::filesystem::path importArtefacts() {
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    return artefacts;
}

// As the open panel closes, the window manager may focus a terminal; the
// program hears of that activation while the import moves the windows, and
// the import goes on regardless.
TEST(SettingsImportOnX11, ATwoColumnDefaultImportedThroughTheSettingsWindowRetilesTheTerminals) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    X11FrameReader reader(display.displayName());
    ImportTerminals terminals(display);
    CorvaneProcess corvane({}, [](const std::filesystem::path& home) { writeTwoColumnArchive(home / "a.json", 0); },
                           {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    for (const auto& terminal : terminals.windows) {
        ASSERT_TRUE(display.waitUntil([&] {
            const auto frame = reader.frame(terminal);
            return frame && importFillsWorkArea(*frame);
        }, 15)) << corvane.errorText();
    }

    ASSERT_TRUE(importThroughTheSettingsWindow(display, corvane, importArtefacts() / "corvane-x11-import-panel.png")) << corvane.errorText();
    std::optional<Rect> lastFrame;
    for (const auto& terminal : terminals.windows) {
        EXPECT_TRUE(display.waitUntil([&] { return (lastFrame = reader.frame(terminal)) && importFillsLeftColumn(*lastFrame); }, 20))
            << (lastFrame ? std::to_string(lastFrame->minX()) + "+" + std::to_string(lastFrame->width()) : "no frame") << "\n"
            << corvane.errorText();
    }
    // The success alert shows its message; Return answers it.
    xcb_window_t alert = 0;
    EXPECT_TRUE(display.waitUntil([&] {
        alert = settingsDriverWindowTitled(display, corvane.pid(), "Settings Imported");
        return alert != 0 && settingsDriverWindowShowsText(display, alert, 60);
    }, 15)) << corvane.errorText();
    // Where the user looks, beside the Settings window in the middle of the
    // screen: a terminal at the left edge, the empty column at the right one.
    X11Pixel left;
    X11Pixel right;
    EXPECT_TRUE(display.waitUntil(
        [&] {
            const auto screen = readX11Screen(display.connection(), display.root());
            left = screen.pixel(30, 400);
            right = screen.pixel(1250, 400);
            return terminals.isTerminalColour(left) && !terminals.isTerminalColour(right);
        },
        10))
        << describe(left) << " | " << describe(right);
    writeX11Screenshot(display.connection(), display.root(), importArtefacts() / "corvane-x11-imported-two-columns.png");
    if (alert != 0 && display.waitUntil([&] { return display.inputFocusIsIn(alert); }, 5)) {
        display.typeKey(settingsDriverKey(kVirtualKeyReturn));
        EXPECT_TRUE(display.waitUntil([&] { return settingsDriverWindowTitled(display, corvane.pid(), "Settings Imported") == 0; }, 10));
    }
    EXPECT_NE(importFileText(corvane.settingsFolder() / "layouts.json").find("\"halves\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(corvane.settingsFolder() / "settings-import.pending.json"));

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
}

// Watches a folder from its construction on, so that a replacement made
// before the test gets to wait for it is not missed.
class StoreFileReplacementWatch {
public:
    explicit StoreFileReplacementWatch(const std::filesystem::path& folder) : watch_(inotify_init1(IN_CLOEXEC)) {
        if (watch_ >= 0) inotify_add_watch(watch_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~StoreFileReplacementWatch() {
        if (watch_ >= 0) ::close(watch_);
    }
    StoreFileReplacementWatch(const StoreFileReplacementWatch&) = delete;
    StoreFileReplacementWatch& operator=(const StoreFileReplacementWatch&) = delete;

    // Kills `pid` (SIGKILL) as soon as a file named `name` was written or
    // moved into the folder; false when none was within `seconds`.
    bool killWhenReplaced(const std::string& name, pid_t pid, double seconds) {
        if (watch_ < 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testDeadlineSeconds(seconds));
        alignas(inotify_event) char buffer[4096];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd descriptor{watch_, POLLIN, 0};
            if (::poll(&descriptor, 1, 100) <= 0) continue;
            const ssize_t length = ::read(watch_, buffer, sizeof buffer);
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                if (event->len > 0 && name == event->name) {
                    ::kill(pid, SIGKILL);
                    return true;
                }
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

private:
    int watch_;
};

TEST(SettingsImportOnX11, ACorvaneKilledAfterTheFirstStoreFileStartsAgainWithTheLayoutFromBefore) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    X11FrameReader reader(display.displayName());
    ImportTerminals terminals(display);
    // Many layout shortcuts keep the import busy after the layout files.
    auto first = std::make_unique<CorvaneProcess>(
        std::vector<std::string>{}, [](const std::filesystem::path& home) { writeTwoColumnArchive(home / "a.json", 40'000); },
        std::vector<std::string>{"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(first->waitForError("Corvane started.\n")) << first->errorText();
    for (const auto& terminal : terminals.windows) {
        ASSERT_TRUE(display.waitUntil([&] {
            const auto frame = reader.frame(terminal);
            return frame && importFillsWorkArea(*frame);
        }, 15)) << first->errorText();
    }
    const std::map<std::string, std::string> before = importStoreFiles(first->settingsFolder());

    StoreFileReplacementWatch watch(first->settingsFolder());
    ASSERT_TRUE(importThroughTheSettingsWindow(display, *first, importArtefacts() / "corvane-x11-import-panel-killed.png")) << first->errorText();
    ASSERT_TRUE(watch.killWhenReplaced("layouts.json", first->pid(), 30)) << first->errorText();
    first->finish();
    ASSERT_TRUE(std::filesystem::exists(first->settingsFolder() / "settings-import.pending.json"))
        << "the kill came while the import ran, with its recovery record in place";

    const std::filesystem::path killedHome = first->home();
    CorvaneProcess second({}, [&](const std::filesystem::path& home) {
        std::filesystem::copy(killedHome, home, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(second.waitForError("Recovered the original settings after an interrupted import.")) << second.errorText();
    ASSERT_TRUE(second.waitForError("Corvane started.\n")) << second.errorText();
    std::optional<Rect> lastFrame;
    for (const auto& terminal : terminals.windows) {
        EXPECT_TRUE(display.waitUntil([&] { return (lastFrame = reader.frame(terminal)) && importFillsWorkArea(*lastFrame); }, 20))
            << (lastFrame ? std::to_string(lastFrame->minX()) + "+" + std::to_string(lastFrame->width()) : "no frame") << "\n"
            << second.errorText();
    }
    X11Pixel right;
    EXPECT_TRUE(display.waitUntil(
        [&] {
            right = readX11Screen(display.connection(), display.root()).pixel(960, 400);
            return terminals.isTerminalColour(right);
        },
        10))
        << "one column: a terminal where the right column would be, " << describe(right);
    EXPECT_EQ(importStoreFiles(second.settingsFolder()), before);
    EXPECT_FALSE(std::filesystem::exists(second.settingsFolder() / "settings-import.pending.json"));

    second.signal(SIGTERM);
    EXPECT_EQ(second.finish(), 0) << second.errorText();
}

}  // namespace
}  // namespace corvane::testing
