// Cost of one keystroke in the command palette: the rows of the level are
// rebuilt, folded (case and diacritics, by ICU) and ranked against the
// query typed so far. Each iteration is one keystroke of a 10-character
// query, cycling through its prefixes; the windows level holds 500 search
// results (some with accented titles), the layouts level 200 layouts.

#include <benchmark/benchmark.h>

#include <string>

#include "CorvaneCore/palette/CommandPaletteModel.hpp"

namespace corvane {
namespace {

// Both benchmarks build a CommandPaletteModel from the same snapshot, bring it to one level, give
// it rows and pass it to typeQuery, which sets the query and asks for the visible commands once
// per iteration. The rows are computed from a running index with no randomness, so every run
// searches the same data. All of this setup happens before the timed loop starts.
const char* const kPaletteBenchmarkApplications[] = {"Mail", "Editor", "Terminal", "Viewer", "Notes", "Browser", "Calendar", "Music"};
// The windows query starts with plain "resume", which equals the accented word here only after the
// accents have been folded away.
const char* const kPaletteBenchmarkTitles[] = {"Inbox \u2014 3 unread", "Draft of the r\u00E9sum\u00E9", "zsh \u2014 80\u00D724", "Photo 0042.jpeg",
                                               "Groceries", "Caf\u00E9 menu \u00B7 Search", "Week 12", "Now Playing"};

// Writes n into the last four bytes, highest byte first, and leaves the other twelve zero, so
// different numbers give different identifiers. For n = 1000 the last two bytes are 0x03 and 0xE8.
// Layers use 1 and 2 and windows start at 1000, so the two never collide.
Uuid paletteBenchmarkUuid(std::uint32_t n) {
    Uuid::Bytes bytes{};
    bytes[12] = static_cast<std::uint8_t>(n >> 24);
    bytes[13] = static_cast<std::uint8_t>(n >> 16);
    bytes[14] = static_cast<std::uint8_t>(n >> 8);
    bytes[15] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
}

CommandPaletteSnapshot paletteBenchmarkSnapshot() {
    CommandPaletteSnapshot snapshot;
    snapshot.management.effective = true;
    snapshot.layers = {CommandPaletteLayer{paletteBenchmarkUuid(1), "Main", true, true, 10}, CommandPaletteLayer{paletteBenchmarkUuid(2), "Work", false, false, 4}};
    return snapshot;
}

std::vector<DesktopWindowSearchItem> paletteBenchmarkWindows(std::uint32_t count) {
    std::vector<DesktopWindowSearchItem> items;
    for (std::uint32_t n = 0; n < count; ++n) {
        DesktopWindowSearchItem item;
        item.nativeSpaceID = "display:any|space-uuid:" + std::to_string(n % 4);
        // Every tenth window stays without WorkArea, display number and layer. The others must use
        // the layer identifiers of the snapshot: n = 13 gets WorkArea 2, display 2 and identifier
        // 2, which is "Work" there too.
        if (n % 10 != 0) {
            item.workAreaID = n % 6 + 1;
            item.displayNumber = item.workAreaID;
            item.layerID = paletteBenchmarkUuid(n % 2 + 1);
            item.layerName = n % 2 == 0 ? "Main" : "Work";
        }
        // The application follows n % 8 and the title n / 8, so all 64 pairs occur instead of each
        // application having one fixed title. The pid uses the same remainder as the name, which
        // keeps one pid per application. Window 9 is Editor, pid 101, "Draft of the résumé 9".
        item.window = StackHUDItem{.trackingID = paletteBenchmarkUuid(1000 + n), .pid = static_cast<std::int32_t>(100 + n % 8),
                                   .bundleIdentifier = "app", .appName = kPaletteBenchmarkApplications[n % 8],
                                   .title = std::string(kPaletteBenchmarkTitles[(n / 8) % 8]) + " " + std::to_string(n), .isActive = n % 3 == 0};
        item.isCurrentDesktop = n % 4 == 0;
        // Windows of the current Desktop keep no number; the rest get 2 to 4.
        if (!item.isCurrentDesktop) item.desktopNumber = n % 4 + 1;
        items.push_back(std::move(item));
    }
    return items;
}

void typeQuery(benchmark::State& state, CommandPaletteModel& model, const std::string& query) {
    std::size_t typed = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        // Runs from 1 to the full length and then starts again at 1: with ten characters, 10 % 10
        // + 1 = 1. The query must not be empty, as the remainder would then divide by zero.
        typed = typed % query.size() + 1;
        model.query = query.substr(0, typed);
        const auto visible = model.visibleCommands();
        rows += visible.size();
        benchmark::DoNotOptimize(visible.data());
    }
    // Reported as the average number of rows per keystroke, which shows when a change in time
    // comes from a change in matches.
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

void keystrokeAtWindowsLevel(benchmark::State& state) {
    // The lookup finds no binding for any command, so no row of this model has a hot key from it.
    CommandPaletteModel model(paletteBenchmarkSnapshot(), [](HotKeyCommand) { return std::optional<HotKeyBinding>(); });
    model.setLevel(CommandPaletteModel::Level::windows);
    model.windowResults = paletteBenchmarkWindows(static_cast<std::uint32_t>(state.range(0)));
    typeQuery(state, model, "resume wor");
}
BENCHMARK(keystrokeAtWindowsLevel)->Arg(500)->Unit(benchmark::kMicrosecond);

void keystrokeAtLayoutsLevel(benchmark::State& state) {
    auto snapshot = paletteBenchmarkSnapshot();
    for (std::int64_t n = 0; n < state.range(0); ++n) {
        const std::string id = "layout-" + std::to_string(n);
        // Odd layouts begin with the text being typed, apart from case, and even ones carry
        // accents, so both kinds of folding have work to do. Every fifth layout also has a
        // shortcut label; for n = 15 it ends in 5.
        snapshot.layouts.push_back(CommandPaletteLayout{LayoutDefinition{.id = id, .title = (n % 2 ? "Two Columns " : "R\u00E9sum\u00E9 grid ") + std::to_string(n)},
                                                        n == 0, n == 1, n % 5 == 0 ? std::optional<std::string>("\u2325 " + std::to_string(n % 10)) : std::nullopt});
    }
    CommandPaletteModel model(std::move(snapshot), [](HotKeyCommand) { return std::optional<HotKeyBinding>(); });
    model.pushLayouts();
    typeQuery(state, model, "two column");
}
BENCHMARK(keystrokeAtLayoutsLevel)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
