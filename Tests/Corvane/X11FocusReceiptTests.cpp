// Focus presentation receipts in the running program on a real display:
// three terminals stacked in the Desktop's one WorkArea, the stack hot key
// (Option+N, typed on the keyboard) cycles focus through them fifty times.
// The focused WorkArea's light bar moves its stack mark with every change,
// each change's new Desktop revision is shown by a receipt acknowledged as
// applied, the focus epoch the acknowledgements report never goes back,
// and no acknowledgement is refused but that of a receipt the next change
// ended, so none is left pending.

#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace corvane::testing {
namespace {

constexpr std::uint32_t kReceiptCycleKeyN = 0x2D;
// The light bar runs along the bottom of the WorkArea, in the window gap.
constexpr double kLightBarInset = 8;

// The screen's row of pixels along the light bar.
std::vector<X11Pixel> receiptLightBarRow(X11TestDisplay& display) {
    const auto image = readX11Screen(display.connection(), display.root());
    std::vector<X11Pixel> row;
    for (int x = static_cast<int>(kLightBarInset); x < kTestScreenWidth - kLightBarInset; x += 2) {
        row.push_back(image.pixel(x, static_cast<int>(kTestScreenHeight - kLightBarInset)));
    }
    return row;
}

// What the dumps showed: acknowledgement lines by their full text (each
// dump repeats the recent ones, and each line carries its own uptime), when
// each focus transition began, by its transaction, and when each hot-key
// command started.
struct ReceiptTrace {
    std::set<std::string> acknowledgements;
    std::map<std::uint64_t, double> transitionBegins;
    std::set<double> hotKeyCommandStarts;
};

// Every trace line the program has now, by a fresh dump.
std::vector<std::string> receiptTraceLines(CorvaneProcess& corvane) {
    std::vector<std::string> lines;
    std::istringstream text(freshTraceDump(corvane));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

std::optional<std::uint64_t> receiptTraceNumber(const std::string& line, const std::string& name) {
    const auto at = line.find(" " + name + "=");
    if (at == std::string::npos) return std::nullopt;
    return std::stoull(line.substr(at + name.size() + 2));
}

double receiptTraceUptime(const std::string& line) { return std::stod(line.substr(line.find("uptime=") + 7)); }

// The sequence of the Desktop revision an acknowledgement line names.
std::uint64_t receiptRevisionSequence(const std::string& line) {
    const auto at = line.find(" profileRevision=");
    if (at == std::string::npos) return 0;
    const auto colon = line.find(':', at);
    return colon == std::string::npos ? 0 : std::stoull(line.substr(colon + 1));
}

// The Desktop revisions shown by a receipt acknowledged as applied (the
// observed focus may be published more than once for the same revision).
std::set<std::string> receiptAppliedRevisions(const ReceiptTrace& trace) {
    std::set<std::string> revisions;
    for (const auto& line : trace.acknowledgements) {
        if (line.find("presentationAcknowledged=true") == std::string::npos || line.find("presentationOutcome=applied") == std::string::npos) continue;
        const auto at = line.find(" profileRevision=");
        if (at != std::string::npos) revisions.insert(line.substr(at));
    }
    return revisions;
}

// Whether the user's next change ended the receipt on its way to the
// overlay: the overlay found it no longer current, or the next hot-key
// command started between the receipt's transition and its
// acknowledgement. That command's intent ends every receipt still pending,
// so the acknowledgement is refused whatever the overlay did with it (even
// one it had applied), and nothing of it stays pending.
bool receiptEndedByTheNextChange(const std::string& line, const ReceiptTrace& trace) {
    if (line.find("presentationOutcome=supersededByDesktopChange") != std::string::npos) return true;
    const auto transaction = receiptTraceNumber(line, "transaction");
    if (line.find("presentationAcknowledged=false") == std::string::npos || !transaction) return false;
    const auto began = trace.transitionBegins.find(*transaction);
    if (began == trace.transitionBegins.end()) return false;
    const double written = receiptTraceUptime(line);
    return std::ranges::any_of(trace.hotKeyCommandStarts, [&](double started) { return began->second < started && started < written; });
}

// The Desktop revisions whose receipt the user's next change ended. A slow
// run (a sanitizer build) can see a change's only revision end so, and the
// next change's revision is then what the overlay shows.
std::set<std::string> receiptEndedRevisions(const ReceiptTrace& trace) {
    std::set<std::string> revisions;
    for (const auto& line : trace.acknowledgements) {
        if (!receiptEndedByTheNextChange(line, trace)) continue;
        const auto at = line.find(" profileRevision=");
        if (at != std::string::npos) revisions.insert(line.substr(at));
    }
    return revisions;
}

// The revisions presented during the changes: applied, or ended by a later
// change (each of those is checked below to be followed by an applied one).
std::size_t receiptPresentedRevisionCount(const ReceiptTrace& trace) {
    std::set<std::string> revisions = receiptAppliedRevisions(trace);
    revisions.merge(receiptEndedRevisions(trace));
    return revisions.size();
}

TEST(CorvaneOnX11, CyclingAStackMovesTheHighlightAndAcknowledgesOneAppliedReceiptPerChange) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const std::vector<std::string> colours{"#2e7d32", "#1565c0", "#ad1457"};
    std::vector<X11TestWindow> terminals;
    for (std::size_t index = 0; index < colours.size(); ++index) {
        terminals.push_back(display.openTerminal({.title = "stacked " + std::to_string(index + 1),
                                                  .className = "CorvaneReceipts" + std::to_string(index + 1),
                                                  .frame = Rect(60.0 + 40 * index, 60.0 + 30 * index, 360, 260),
                                                  .background = colours[index]}));
    }
    CorvaneProcess corvane({}, stageTraceDumps, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    ASSERT_TRUE(corvane.waitForError("Focused Desktop 1, WorkArea 1: ")) << corvane.errorText();
    const auto isTerminal = [&](xcb_window_t window) {
        return std::ranges::any_of(terminals, [&](const X11TestWindow& terminal) { return terminal.id == window; });
    };
    ASSERT_TRUE(display.waitUntil([&] { return isTerminal(display.activeWindow()); }, 10)) << corvane.errorText();

    const xcb_keycode_t keyN = x11KeyCode(kReceiptCycleKeyN).value();
    const xcb_keycode_t keyOption = x11KeyCode(kVirtualKeyOption).value();
    std::vector<X11Pixel> row = receiptLightBarRow(display);
    ReceiptTrace trace;
    const auto collect = [&] {
        for (const auto& line : receiptTraceLines(corvane)) {
            if (line.find("event=focus.presentation.receipt-acknowledged") != std::string::npos) trace.acknowledgements.insert(line);
            if (line.find("event=transition.begin ") != std::string::npos) {
                trace.transitionBegins.emplace(receiptTraceNumber(line, "transaction").value_or(0), receiptTraceUptime(line));
            }
            if (line.find("event=hotkey.command-start ") != std::string::npos) trace.hotKeyCommandStarts.insert(receiptTraceUptime(line));
        }
    };
    collect();
    const std::size_t presentedBefore = receiptPresentedRevisionCount(trace);
    constexpr int kChanges = 50;
    for (int change = 1; change <= kChanges; ++change) {
        const xcb_window_t previous = display.activeWindow();
        display.typeKey(keyN, {keyOption});
        ASSERT_TRUE(display.waitUntil([&] { return display.activeWindow() != previous && isTerminal(display.activeWindow()); }, 10))
            << "change " << change << "\n" << corvane.errorText();
        std::vector<X11Pixel> moved;
        ASSERT_TRUE(display.waitUntil([&] { return (moved = receiptLightBarRow(display)) != row; }, 10)) << "the highlight did not move at change " << change;
        row = std::move(moved);
        // The recent-trace buffer is bounded, and a slow run (a sanitizer
        // build) writes more lines per change: read it after every change.
        collect();
    }
    // The last acknowledgements may trail the last change a little. Count
    // revisions, not lines: a revision can be acknowledged more than once,
    // and a count of lines can be reached before the last one is applied.
    ASSERT_TRUE(display.waitUntil(
        [&] {
            collect();
            return receiptPresentedRevisionCount(trace) - presentedBefore >= static_cast<std::size_t>(kChanges);
        },
        10))
        << receiptPresentedRevisionCount(trace) - presentedBefore << " of " << kChanges << " revisions acknowledged\n"
        << corvane.errorText();
    const auto artefacts = corvaneProgram().parent_path() / "test-artefacts";
    std::filesystem::create_directories(artefacts);
    writeX11Screenshot(display.connection(), display.root(), artefacts / "corvane-x11-stack-receipts.png");

    std::vector<std::string> lines(trace.acknowledgements.begin(), trace.acknowledgements.end());
    // In the order they were written.
    std::ranges::sort(lines, {}, receiptTraceUptime);
    // Each change is one new revision of the Desktop, shown by a receipt
    // acknowledged as applied, or ended by the next change (below).
    EXPECT_GE(receiptPresentedRevisionCount(trace), static_cast<std::size_t>(kChanges)) << ::testing::PrintToString(lines);
    // Every receipt presented was acknowledged, so none is left pending;
    // except one the user's next change ended on its way to the overlay
    // (the observed focus publishes its revision once more): the change
    // that ended it left nothing to acknowledge. A later revision was
    // applied after it.
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (lines[index].find("presentationAcknowledged=false") == std::string::npos) continue;
        const auto sequence = receiptRevisionSequence(lines[index]);
        const bool endedByALaterChange =
            receiptEndedByTheNextChange(lines[index], trace) &&
            std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(index) + 1, lines.end(), [&](const std::string& later) {
                return later.find("presentationAcknowledged=true") != std::string::npos &&
                       later.find("presentationOutcome=applied") != std::string::npos && receiptRevisionSequence(later) > sequence;
            });
        EXPECT_TRUE(endedByALaterChange) << "refused: " << lines[index] << "\n" << ::testing::PrintToString(lines);
    }
    std::uint64_t highest = 0;
    for (const auto& line : lines) {
        const auto epoch = receiptTraceNumber(line, "focusEpoch");
        ASSERT_TRUE(epoch) << line;
        EXPECT_GE(*epoch, highest) << line;
        highest = std::max(highest, *epoch);
    }

    corvane.signal(SIGTERM);
    EXPECT_EQ(corvane.finish(), 0) << corvane.errorText();
    for (const auto& terminal : terminals) display.closeWindow(terminal);
}

}  // namespace
}  // namespace corvane::testing
