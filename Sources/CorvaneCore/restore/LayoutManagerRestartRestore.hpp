#pragma once

// The model side of restart restore. It starts this launch's restore run
// from the journal's decision, fills the journal's content from the model,
// seals the journal at power-off, answers whether the restore holds or
// decides a window, records restored windows that enrollment took in, and
// reports its state for diagnostics. Each pass of the run takes a census of
// the live windows, moves matched windows back to their Desktops, notes the
// restart placements the model's regular paths then follow, enrols windows
// that came back minimised, puts stacks back in their saved order, and,
// 3.0 s after the run closed, finishes: the restart placements stop
// steering windows.
//
// Threads: the census, the moves and each pass run on the run's queue
// "corvane.restart-restore-shadow" and enter the model queue synchronously
// for model work; capture, minimised windows, stack orders and the finish
// run on the model queue. The held bundles, the enrolled identities, the
// finished flag, the owed stack orders and the move bookkeeping each sit
// behind their own lock, taken briefly and never two at once.
//
// Built with std::make_shared; it holds the layout engine weakly (through the
// model access), so a run outliving the engine does nothing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "CorvaneCore/enrollment/RestartRestoreLayoutOperations.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/restore/RestartRestoreContent.hpp"
#include "CorvaneCore/restore/RestartRestoreJournal.hpp"
#include "CorvaneCore/restore/RestartRestoreRun.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class AppLog;
class ApplicationWorkspace;
class DesktopProfile;
class DispatchQueue;
class LayoutModelAccess;
class RestartRestoreWindowMoving;
class Runtime;
class WindowServer;

// Bookkeeping of moves between Desktops.
struct RestartRestoreMoveState {
    std::map<AutomaticWindowKey, int> attempts{};
    int consecutiveFailures = 0;
    // Set for the rest of the process after three failures in a row.
    bool isDisabled = false;
    int moved = 0;
    int failed = 0;
    // Moves under way or put off to a later pass.
    std::set<AutomaticWindowKey> pending{};
};

class LayoutManagerRestartRestore final : public RestartRestoreLayoutOperations,
                                          public std::enable_shared_from_this<LayoutManagerRestartRestore> {
public:
    static constexpr double kPassInterval = 2.0;
    static constexpr double kFinishDelay = 3.0;
    static constexpr double kLayerHidingDelay = 0.5;
    // Moves of one pass stop starting after this much uptime.
    static constexpr double kMoveBudget = 2.0;
    // Input idle at least this long: the user is not typing in the application.
    static constexpr double kIdleForMoves = 3.0;
    static constexpr int kMaximumMoveAttempts = 2;
    static constexpr int kFailuresBeforeDisabling = 3;
    static constexpr double kRefocusDelay = 1.5;
    static constexpr double kMinimumCensusSize = 100;
    // How long power-off waits for the seal.
    static constexpr double kPowerOffSealTimeout = 0.5;
    // How long the mover waits for a moved window to arrive.
    static constexpr double kSpaceMoveTimeout = 1.5;

    struct Services {
        std::weak_ptr<LayoutModelAccess> manager;
        Runtime& runtime;
        const AppLog& log;
        // Absent when restart restore is switched off for this process.
        std::shared_ptr<RestartRestoreJournal> journal;
        // Where the run's report goes.
        std::filesystem::path journalDirectory;
        // The census: the window list of every window and the running applications.
        std::shared_ptr<WindowServer> windowServer;
        std::shared_ptr<ApplicationWorkspace> applications;
    };

    explicit LayoutManagerRestartRestore(Services services);

    const std::shared_ptr<RestartRestoreJournal>& journal() const { return journal_; }

    // Start-up, main thread, once: starts the run when the journal hands out
    // a restore; returns after its first pass.
    void startRestartRestore();
    // The power-off handler: returns once sealed or after the time-out.
    void sealRestartRestoreJournalForPowerOff(double timeout);
    // On the model queue: the journal content of the model and the Space
    // keys of its initialised Desktops.
    std::pair<RestartRestoreContent, std::set<std::string>> restartRestoreContentOnModelQueue() const;
    // Placement saves: the journal's save after the placements' (none without a journal).
    void saveJournalOnModelQueue() const;
    void saveJournalForTerminationOnModelQueue() const;

    bool restartRestoreHolds(const ManagedWindow& window) const override;
    bool restartRestoreDecides(const ManagedWindow& window) const override;
    // The enrollment observer, on the model queue.
    void noteRestartRestoreEnrollment(const ManagedWindow& window);
    // The diagnostics export's "restartRestore" component.
    nlohmann::json restartRestoreDiagnostics() const;

    // Installed at start-up before the restore starts; none: no moves.
    void setSpaceMover(std::shared_ptr<RestartRestoreWindowMoving> mover);
    // A replacement for the delayed re-focus after moves.
    void setRefocus(std::function<void()> refocus);

    // Restart restore's providers, replaceable before use.
    using InputIdleTimeProvider = std::function<double()>;
    using ProcessIdentityProvider = std::function<std::optional<ProcessInstanceIdentity>(std::int32_t pid)>;
    double restartRestoreInputIdleTime() const;
    std::optional<ProcessInstanceIdentity> restartRestoreProcessIdentity(std::int32_t pid) const;
    void setRestartRestoreInputIdleTime(InputIdleTimeProvider provider);
    void setRestartRestoreProcessIdentity(ProcessIdentityProvider provider);

    // The run's callbacks, public for the tests that drive passes by hand.
    std::optional<RestartRestoreRun::Census> restartRestoreCensus();
    void applyRestartRestorePass(const RestartRestorePass& pass);
    std::vector<RestartRestorePass::Match> performRestartRestoreMoves(const RestartRestorePass& pass);

    // Model queue steps of a pass and of the finish.
    void enrollRestartRestoredMinimizedWindows(const std::vector<RestartRestorePass::Match>& matches);
    void restoreOwedRestartStackOrdersOnModelQueue();
    void finishRestartRestoreOnModelQueue();
    // True when the mutation was committed; a throwing mutation is rolled
    // back and traced.
    bool commitRestartRestoreMutation(const std::shared_ptr<DesktopProfile>& profile, const std::function<void()>& mutation);

    // State, for diagnostics and tests.
    std::shared_ptr<RestartRestoreRun> run() const { return run_.snapshot(); }
    std::set<std::string> heldBundles() const { return heldBundles_.snapshot(); }
    std::set<AutomaticWindowKey> stackOrdersOwed() const { return stackOrdersOwed_.snapshot(); }
    std::unordered_set<NativeWindowIdentity> enrolled() const { return enrolled_.snapshot(); }
    bool isFinished() const { return finished_.snapshot(); }
    RestartRestoreMoveState moves() const { return moves_.snapshot(); }

private:
    bool journalIsEnabled() const;
    bool placeMatchesOnModelQueue(const std::vector<RestartRestorePass::Match>& matches);
    std::set<std::string> initializedDesktopIDsOnModelQueue() const;
    bool movesAreBusy() const;
    void scheduleRefocus(std::int32_t pid);
    void refocusIfStillIdle(std::int32_t pid);
    void requestWindowServerUpdate() const;
    void scheduleFinish();

    std::weak_ptr<LayoutModelAccess> manager_;
    Runtime& runtime_;
    const AppLog& log_;
    const std::shared_ptr<RestartRestoreJournal> journal_;
    const std::filesystem::path journalDirectory_;
    const std::shared_ptr<WindowServer> windowServer_;
    const std::shared_ptr<ApplicationWorkspace> applications_;
    // The delayed re-focus after moves runs here.
    const std::shared_ptr<DispatchQueue> refocusQueue_;

    StateLocked<std::shared_ptr<RestartRestoreRun>> run_{nullptr, "corvane.restart-restore.model-run"};
    StateLocked<std::set<std::string>> heldBundles_{{}, "corvane.restart-restore.held-bundles"};
    StateLocked<std::unordered_set<NativeWindowIdentity>> enrolled_{{}, "corvane.restart-restore.enrolled"};
    StateLocked<bool> finished_{false, "corvane.restart-restore.finished"};
    StateLocked<std::set<AutomaticWindowKey>> stackOrdersOwed_{{}, "corvane.restart-restore.stack-orders-owed"};
    StateLocked<RestartRestoreMoveState> moves_{{}, "corvane.restart-restore.moves"};
    StateLocked<std::shared_ptr<RestartRestoreWindowMoving>> spaceMover_{nullptr, "corvane.restart-restore.space-mover"};
    StateLocked<std::function<void()>> refocus_{{}, "corvane.restart-restore.refocus"};
    // The first pass runs while start-up waits for it: it moves nothing.
    StateLocked<bool> firstPassApplied_{false, "corvane.restart-restore.first-pass-applied"};
    InputIdleTimeProvider restartRestoreInputIdleTime_;
    ProcessIdentityProvider restartRestoreProcessIdentity_;
};

}  // namespace corvane
