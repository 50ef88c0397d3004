// corvane started on a real X display after an import was cut short: the
// settings folder holds the import's one-column default layout, the recovery
// record the two columns from before it. The terminals open there, one on
// the left and two on the right, are tiled into two columns, and the screen
// shows two of them side by side.

#include "CorvaneCore/archive/SettingsImportJournal.hpp"
#include "Support/CorvaneProcess.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11FrameReader.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace corvane::testing {
namespace {

// Stages a settings folder in which layouts.json and the pending recovery record disagree, then
// checks which of the two corvane obeys. stageInterruptedImport runs as the process's setup
// callback and writes both files; the test opens its terminals first, so they are already there
// when corvane starts. The outcome is judged twice, from the window frames and from pixels of the
// screen, and the record must be gone before shutdown.
const std::string kRecoveredTwoColumns =
    R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "halves", "layouts": [{"id": "halves", "title": "Halves",)"
    R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 0.5}, {"id": 2, "xRatio": 0.5, "widthRatio": 0.5}]}]})";
// Must differ visibly from the recovered layout: a window tiled by this one crosses the middle of
// the screen, so fillsRecoveredHalf rejects it for both halves.
const std::string kImportedOneColumn =
    R"({"schemaVersion": 1, "starterLayoutsVersion": 1, "defaultLayoutID": "whole", "layouts": [{"id": "whole", "title": "Whole",)"
    R"( "workAreas": [{"id": 1, "xRatio": 0, "widthRatio": 1}]}]})";

void stageInterruptedImport(const std::filesystem::path& home) {
    const std::filesystem::path folder = home / "data" / "Corvane";
    std::filesystem::create_directories(folder);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the function returns.
    std::ofstream(folder / "layouts.json") << kImportedOneColumn;
    SettingsImportJournal::Snapshot snapshot;
    snapshot.id = SeededUuidGenerator(9).makeUuid();
    for (const std::string& name : SettingsImportJournal::snapshotFileNames()) {
        // Every name the journal lists gets an entry, but only layouts.json carries bytes; the
        // others hold nullopt, matching a folder where no other store file was written.
        snapshot.files.push_back({name, name == "layouts.json" ? std::optional<Bytes>(bytesOf(kRecoveredTwoColumns)) : std::nullopt});
    }
    const Bytes record = SettingsImportJournal::encodeRecord(snapshot);
    std::ofstream(folder / "settings-import.pending.json", std::ios::binary).write(reinterpret_cast<const char*>(record.data()),
                                                                                   static_cast<std::streamsize>(record.size()));
}

// Inside one half of the screen and nearly as wide, short of the gaps and
// whole character cells.
bool fillsRecoveredHalf(const Rect& frame, int half) {
    const double width = kTestScreenWidth / 2;
    const double left = width * (half - 1);
    // On a screen 1280 wide, half 2 spans 640 to 1280, and the frame must be wider than 640 - 16 =
    // 624 less one character cell.
    return frame.minX() >= left && frame.maxX() <= left + width && frame.width() > width - 2 * 8 - kTerminalCellWidth;
}

TEST(CorvaneOnX11, AnInterruptedImportIsUndoneAtStartAndTheTerminalsTileInTheLayoutFromBeforeIt) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    X11FrameReader reader(display.displayName());
    // Each string paints a terminal and the pixel beside it is what the screen must then show, so
    // the two have to be changed together.
    const std::vector<std::pair<std::string, X11Pixel>> colours{
        {"#C02020", {0xC0, 0x20, 0x20}}, {"#20C020", {0x20, 0xC0, 0x20}}, {"#2020C0", {0x20, 0x20, 0xC0}}};
    std::vector<X11TestWindow> terminals;
    for (std::size_t index = 0; index < colours.size(); ++index) {
        // Left edges come out at 60, 820 and 880. At 360 wide the starting frames are too narrow
        // to pass for tiled ones.
        terminals.push_back(display.openTerminal({.title = "recovery " + std::to_string(index + 1),
                                                  .className = "CorvaneRecovery" + std::to_string(index + 1),
                                                  .frame = Rect(index == 0 ? 60.0 : 760.0 + 60 * index, 60.0 + 40 * index, 360, 260)},
                                                 paintedTerminalCommand(colours[index].first)));
    }

    CorvaneProcess corvane({}, stageInterruptedImport, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Recovered the original settings after an interrupted import.")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    std::optional<Rect> lastFrame;
    for (std::size_t index = 0; index < terminals.size(); ++index) {
        const X11TestWindow& terminal = terminals[index];
        // Keeps the last frame read for the failure message; the && guards the dereference when
        // there is none. Either half will do, as the column a terminal lands in is not fixed here.
        EXPECT_TRUE(display.waitUntil([&] { return (lastFrame = reader.frame(terminal)) && (fillsRecoveredHalf(*lastFrame, 1) || fillsRecoveredHalf(*lastFrame, 2)); }, 20))
            << "terminal " << index + 1 << ": " << (lastFrame ? std::to_string(lastFrame->minX()) + "+" + std::to_string(lastFrame->width()) : "no frame")
            << "\n" << corvane.errorText();
    }
    // Where the user looks: a different terminal's colour in each half.
    X11Pixel left;
    X11Pixel right;
    const auto isTerminalColour = [&](const X11Pixel& pixel) {
        return std::any_of(colours.begin(), colours.end(), [&](const auto& colour) { return colour.second == pixel; });
    };
    EXPECT_TRUE(display.waitUntil(
        [&] {
            // Both samples come from one image, taken anew on each poll. Requiring unequal colours
            // rules out a single window covering both points.
            const auto screen = readX11Screen(display.connection(), display.root());
            left = screen.pixel(320, 400);
            right = screen.pixel(960, 400);
            return isTerminalColour(left) && isTerminalColour(right) && !(left == right);
        },
        10))
        << describe(left) << " | " << describe(right);
    EXPECT_FALSE(std::filesystem::exists(corvane.settingsFolder() / "settings-import.pending.json"));

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    // The display is shared, so terminals left open would still be on it for later users.
    display.closeWindows(terminals);
}

}  // namespace
}  // namespace corvane::testing
