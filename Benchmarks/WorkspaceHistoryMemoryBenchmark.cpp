// What the two bounded histories of automatic updates hold at full size on
// an idle desktop of 40 terminals, each its own application: the whole
// start-up routine runs, tiles them and idles for a few minutes of virtual
// time; what it recorded is then recorded again into empty histories, in
// order, and its newest entry again and again under new events, as the
// full scans of an idle desktop do, until both histories are full. Reports
// the bytes the allocator holds for each history (counters, in all and per
// entry), and for the trace store's entries copied out, each with its own
// windows and planner inputs; the time measured is that of filling the trace
// store.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Corvane/StartupHarness.hpp"
#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvanePlatform/Notifications.hpp"

// The allocator's count of the bytes in use; absent where the program runs
// without it (the sanitizer builds).
extern "C" int MallocExtension_GetNumericProperty(const char* property, std::size_t* value) __attribute__((weak));

namespace corvane {
namespace {

constexpr int kHistoryTerminalCount = 40;

std::size_t historyAllocatedBytes() {
    std::size_t bytes = 0;
    MallocExtension_GetNumericProperty("generic.current_allocated_bytes", &bytes);
    return bytes;
}

void stageHistoryTerminals(testing::StartupHarness& app) {
    const DisplayID display = app.world()->addDisplay({.bounds = Rect(0, 0, 1280, 800)});
    app.world()->addSpace(display, {.uuid = std::string("6F1C1A2E-0000-4000-8000-00000000A140")});
    for (int number = 0; number < kHistoryTerminalCount; ++number) {
        const auto pid = app.world()->launchApplication(
            {.bundleIdentifier = "org.example.xterm", .name = "XTerm", .activates = number + 1 == kHistoryTerminalCount});
        app.world()->openWindow({.pid = pid, .title = "bench" + std::to_string(number), .frame = Rect(13.0 * number, 11.0 * number, 400, 300)});
    }
}

struct RecordedAutomaticUpdates {
    WorkspaceTrace trace;
    std::vector<AutomaticDecision> decisions;
};

void fillTraceStore(WorkspaceTraceStore& store, const WorkspaceTrace& recorded, std::uint64_t& eventID) {
    for (std::size_t entry = 0; entry < store.capacity(); ++entry) {
        const std::size_t index = std::min(entry, recorded.observations.size() - 1);
        auto observation = recorded.observations[index];
        auto proposal = recorded.proposals[index];
        observation.event.id = proposal.eventID = ++eventID;
        store.record(std::move(observation), std::move(proposal), recorded.assemblyContexts[index]);
    }
}

void fillDecisionJournal(AutomaticDecisionJournal& journal, const std::vector<AutomaticDecision>& recorded, std::uint64_t& eventID) {
    for (std::size_t entry = 0; entry < journal.capacity(); ++entry) {
        auto decision = recorded[std::min(entry, recorded.size() - 1)];
        decision.eventID = ++eventID;
        journal.record(std::move(decision));
    }
}

void idleHistoriesAtFullSize(benchmark::State& state) {
    if (MallocExtension_GetNumericProperty == nullptr) {
        state.SkipWithError("the allocator that counts its bytes is not linked");
        return;
    }
    RecordedAutomaticUpdates recorded;
    {
        testing::StartupHarness app({.runsOnOneProcessor = true, .recordsTrace = false, .keepsTurnAtYields = true});
        stageHistoryTerminals(app);
        app.at(180, [&] {
            auto& coordinator = *app.session()->components().automaticCoordinator;
            recorded = {coordinator.traceStore().trace(), coordinator.decisionJournal().entries()};
            app.platform().defaultNotifications->post(std::string(default_notification::kApplicationWillTerminate));
        });
        app.run();
    }
    if (recorded.trace.observations.empty() || recorded.decisions.empty()) {
        state.SkipWithError(("no automatic update was recorded (" + std::to_string(recorded.trace.observations.size()) + " traced, " +
                             std::to_string(recorded.decisions.size()) + " decided)")
                                .c_str());
        return;
    }
    if (recorded.trace.observations.back().windows.size() != kHistoryTerminalCount) {
        state.SkipWithError("the newest automatic update did not see every terminal");
        return;
    }

    std::size_t traceBytes = 0;
    std::size_t unsharedTraceBytes = 0;
    std::size_t journalBytes = 0;
    std::uint64_t eventID = recorded.trace.observations.back().event.id;
    for (auto _ : state) {
        state.PauseTiming();
        auto traceStore = std::make_unique<WorkspaceTraceStore>();
        auto journal = std::make_unique<AutomaticDecisionJournal>();
        const std::size_t empty = historyAllocatedBytes();
        state.ResumeTiming();
        fillTraceStore(*traceStore, recorded.trace, eventID);
        state.PauseTiming();
        traceBytes = historyAllocatedBytes() - empty;
        fillDecisionJournal(*journal, recorded.decisions, eventID);
        journalBytes = historyAllocatedBytes() - empty - traceBytes;
        {
            // The same entries, each holding its own copy of everything.
            const std::size_t beforeCopy = historyAllocatedBytes();
            const auto unshared = traceStore->trace();
            unsharedTraceBytes = historyAllocatedBytes() - beforeCopy;
            benchmark::DoNotOptimize(unshared);
        }
        traceStore.reset();
        journal.reset();
        state.ResumeTiming();
    }
    state.counters["recordedUpdates"] = static_cast<double>(recorded.trace.observations.size());
    state.counters["traceStoreBytes"] = static_cast<double>(traceBytes);
    state.counters["traceBytesPerEntry"] = static_cast<double>(traceBytes) / WorkspaceTraceStore::kDefaultCapacity;
    state.counters["unsharedTraceBytes"] = static_cast<double>(unsharedTraceBytes);
    state.counters["journalBytes"] = static_cast<double>(journalBytes);
    state.counters["journalBytesPerEntry"] = static_cast<double>(journalBytes) / AutomaticDecisionJournal::kDefaultCapacity;
}

BENCHMARK(idleHistoriesAtFullSize)->Unit(benchmark::kMicrosecond)->Iterations(3);

}  // namespace
}  // namespace corvane
