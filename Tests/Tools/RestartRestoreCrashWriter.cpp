// Seals the journal in the folder named by its argument with the two crash
// contents in turn, then relaunches it and begins the restore, which writes
// the pending record and reopens the journal; writes "saved <n>" after each
// round is on disk, until it is killed.

#include "CorvaneCore/restore/RestartRestoreJournal.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "Tools/RestartRestoreCrashContents.hpp"

#include <cstdio>

namespace {

class CrashWriterSystemLog final : public corvane::SystemLog {
public:
    void write(const corvane::LogEntry&) override {}
};

constexpr const char* kBootSession = "C4A5B000-0000-4000-8000-000000000001";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: restart_restore_crash_writer <folder>\n");
        return 2;
    }
    corvane::ProductionRuntime runtime;
    CrashWriterSystemLog systemLog;
    corvane::SessionHealthMonitor sessionHealth;
    corvane::AppLog log(runtime.clock(), systemLog, sessionHealth);
    const auto now = corvane::RestartRestoreJournal::wallClock(runtime.clock());
    for (unsigned long long round = 1;; ++round) {
        const auto content = corvane::testing::restartRestoreCrashContent(round % 2 == 0);
        const auto sealing = std::make_shared<corvane::RestartRestoreJournal>(runtime, log, argv[1], kBootSession, true, now);
        sealing->completeSeal(content, {});
        const auto relaunched = std::make_shared<corvane::RestartRestoreJournal>(runtime, log, argv[1], kBootSession, true, now);
        relaunched->beginRestore();
        std::printf("saved %llu\n", round);
        std::fflush(stdout);
    }
}
