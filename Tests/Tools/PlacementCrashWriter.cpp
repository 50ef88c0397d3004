// Saves the two crash snapshots in turn into the file named by its argument
// until it is killed, writing "saved <n>" after each save is on disk.

#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "Tools/PlacementCrashSnapshots.hpp"

#include <cstdio>

namespace {

class CrashWriterSystemLog final : public corvane::SystemLog {
public:
    void write(const corvane::LogEntry&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: placement_crash_writer <file>\n");
        return 2;
    }
    corvane::ProductionRuntime runtime;
    CrashWriterSystemLog systemLog;
    corvane::SessionHealthMonitor sessionHealth;
    corvane::AppLog log(runtime.clock(), systemLog, sessionHealth);
    const auto store = std::make_shared<corvane::WindowPlacementStore>(runtime, log, nullptr, argv[1]);
    const corvane::WindowPlacementSnapshot snapshots[] = {corvane::testing::placementCrashSnapshot(false),
                                                          corvane::testing::placementCrashSnapshot(true)};
    for (unsigned long long round = 1;; ++round) {
        store->saveSynchronously(snapshots[round % 2]);
        std::printf("saved %llu\n", round);
        std::fflush(stdout);
    }
}
