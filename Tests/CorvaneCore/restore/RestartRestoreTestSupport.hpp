/*
 * Tests build window slots and whole contents with the free functions and keep them in journals
 * that the fixture opens on a scratch folder. The journals of one fixture share its runtime, log
 * and folder, so a second one opened with another boot identifier works on the same files as the
 * first. Wall time reaches a journal through a callback into the fixture, so a test moves it by
 * changing one number.
 */
#pragma once

// Slots, contents and journals for the restart-restore tests.

#include "CorvaneCore/restore/RestartRestoreJournal.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"

#include <memory>
#include <string>

namespace corvane::testing {

inline const std::string kDesktopA = "display:any|space-uuid:AAAA";
inline const std::string kDesktopB = "display:any|space-uuid:BBBB";
inline const std::string kThisBoot = "B0075E55-0000-4000-8000-00000000000A";
inline const std::string kOtherBoot = "B0075E55-0000-4000-8000-00000000000B";
inline constexpr double kEpoch = 1'700'000'000;

// The front flag follows from the index alone: stack index 0 is front, 1 and up are not. Passing
// std::nullopt as the frame gives a slot without one, whereas leaving it out gives 800 by 600 at
// the origin.
inline RestartRestoreSlot slotOf(std::string bundle, std::string desktop, std::optional<Rect> frame = Rect(0, 0, 800, 600), std::int64_t workArea = 1,
                                 std::int64_t stackIndex = 0) {
    return {.desktopKey = std::move(desktop),
            .workAreaID = workArea,
            .stackIndex = stackIndex,
            .isFront = stackIndex == 0,
            .bundleIdentifier = std::move(bundle),
            .frame = frame};
}

// `count` windows of one application on Desktop A, told apart by `tag`.
inline RestartRestoreContent contentWith(int count, const std::string& tag = "app") {
    RestartRestoreContent content;
    content.spaces.push_back({kDesktopA, "DISPLAY-1", 1});
    // A count of 3 gives windows at x 0, 10 and 20 with stack indices 0, 1 and 2, the first of
    // them front. A count of 0 leaves the Space listed with no windows.
    for (int index = 0; index < count; ++index) content.windows.push_back(slotOf("com.example." + tag, kDesktopA, Rect(10.0 * index, 0, 800, 600), 1, index));
    return content;
}

// A runtime, a log and a settings folder whose wall clock the test sets.
class RestartRestoreFixture {
public:
    std::shared_ptr<RestartRestoreJournal> openJournal(std::optional<std::string> boot = kThisBoot, bool enabled = true) {
        return std::make_shared<RestartRestoreJournal>(runtime, log, folder(), std::move(boot), enabled, wallClock());
    }
    // The lambda reads wallSeconds at each call, so a later change reaches a journal that is
    // already open. It captures the fixture itself and must not be called after the fixture is
    // gone.
    RestartRestoreJournal::WallClock wallClock() {
        return [this] { return Date::fromSecondsSince1970(kEpoch + wallSeconds); };
    }
    Date dateAt(double seconds) const { return Date::fromSecondsSince1970(kEpoch + seconds); }
    std::filesystem::path folder() const { return scratch / "Corvane"; }
    std::filesystem::path journalFile() const { return folder() / RestartRestoreJournal::kJournalFileName; }
    std::filesystem::path pendingFile() const { return folder() / RestartRestoreJournal::kPendingFileName; }
    std::vector<std::string> layoutMessages() const { return systemLog.messages("layout"); }

    // Members are initialised in this order, and log is built from the three before it, so it has
    // to stay below them.
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    ScratchFolder scratch;
    // Seconds after kEpoch.
    double wallSeconds = 0;
};

}  // namespace corvane::testing
