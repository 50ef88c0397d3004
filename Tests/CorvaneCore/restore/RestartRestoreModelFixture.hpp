/*
 * Builds one simulated desktop with restart restore wired into a layout manager, so that a test
 * can script windows, run a pass and read back what it did. A test opens windows, describes a
 * saved place with slot, joins the two with match, and hands the pass to applyPass or
 * performMoves, which queue it on shadow and drain the runtime before returning. Moves end in a
 * scripted mover that records them, and update requests collect in a vector. A window has to be
 * opened before identityOf, pidOf or match can name it, because these look its title up in
 * windowNumbers.
 */
#pragma once

// The layout manager over a simulated desktop (LayoutWorld) with placement
// memory, a restart-restore journal and restart restore's model side.
// Desktop 1 (shown, initialised) and Desktop 2 (not initialised) are both
// split into halves; window Space membership is scripted. Passes run on a
// queue of the run's own label, as the run calls them.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/retirement/LayoutManagerPlacementMemory.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/restore/LayoutManagerRestartRestore.hpp"
#include "CorvaneCore/restore/RestartRestoreWindowMoving.hpp"
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "Support/system/ScriptedWindowSpaceMembership.hpp"

namespace corvane::testing {

// Answers moves from a script (true when it runs out) and records them.
class ScriptedWindowMover final : public RestartRestoreWindowMoving {
public:
    // The move is recorded before its result is chosen, so refused moves are counted in moves too.
    // With results {false, true}, the first call fails, the second succeeds and a third succeeds
    // because the script has run out.
    bool move(std::int64_t windowID, std::uint64_t toSpaceID, const std::set<std::uint64_t>& acceptedIDs) override {
        moves.push_back({windowID, toSpaceID, acceptedIDs});
        if (results.empty()) return true;
        const bool result = results.front();
        results.erase(results.begin());
        return result;
    }
    // Kept apart from results, so a test can tell a mover that is never asked from one that is
    // asked and fails.
    bool canMove() const override { return usable; }

    struct Move {
        std::int64_t windowID;
        std::uint64_t toSpaceID;
        std::set<std::uint64_t> acceptedIDs;
        friend bool operator==(const Move&, const Move&) = default;
    };
    std::vector<Move> moves;
    // Consumed from the front. Entries left over from one pass stay for the next unless the test
    // assigns a new script.
    std::vector<bool> results;
    bool usable = true;
};

struct RestartRestoreModelWorld : LayoutWorld {
    // The in-class initialisers below have run before this body, so the mover, membership and
    // placement store already exist when they are wired in. The seed goes to the simulated world,
    // which lets a test try several interleavings.
    explicit RestartRestoreModelWorld(bool withJournal = true, std::uint64_t seed = 0) : LayoutWorld({}, seed) {
        layout(halves());
        // Only the shown Desktop's profile is marked; tests compare it with the one in other,
        // which gets the same shape but stays uninitialised.
        profile->setInitialized(true);
        other = modelRuntime->components().profileStore->profile(space2);
        shape(*other, halves());
        spaces->setSnapshot({.allSpaces = {space, space2}, .currentSpaces = {space}, .selectedSpace = space});
        // The manager notes into the same store object that tests query through placements.
        manager->placementMemory().startWindowPlacementMemory(placements);
        if (withJournal) {
            journal = std::make_shared<RestartRestoreJournal>(runtime, log, folder / "restore", std::string("BOOT-1"), true,
                                                              RestartRestoreJournal::wallClock(runtime.clock()));
        }
        // Without a journal the null pointer is passed on as it is; that is how restore is built
        // switched off.
        restore = std::make_shared<LayoutManagerRestartRestore>(LayoutManagerRestartRestore::Services{
            .manager = manager,
            .runtime = runtime,
            .log = log,
            .journal = journal,
            .journalDirectory = folder / "restore",
            .windowServer = platform.windowServer,
            .applications = platform.applications,
        });
        restore->setSpaceMover(mover);
        manager->setEnrollmentServices({.windowSpaceMembershipProvider = membership,
                                        .placementMemory = nullptr,
                                        .layers = nullptr,
                                        .restartRestore = restore,
                                        .focusLocation = nullptr,
                                        .requestLifecycleRefresh = {},
                                        .uuids = std::make_shared<SeededUuidGenerator>(31)});
        // This handler and the idle-time callback capture this, so the world has to stay at its
        // address once constructed.
        manager->setAutomaticUpdateRequestHandler([this](WorkspaceEventKind kind) { updates.push_back(kind); });
        restore->setRestartRestoreInputIdleTime([this] { return idle; });
        // Set-up may log; clearing here lets tests compare traces with exact lists.
        systemLog.clear();
    }

    // Opens a window on a Desktop (1 or 2) and scripts its membership.
    std::shared_ptr<ManagedWindow> openOn(const std::string& app, const std::string& title, int desktopNumber, Rect frame = Rect(100, 100, 400, 300)) {
        auto window = open(app, title, frame, desktopNumber);
        membership->spacesByWindow[windowNumbers.at(title)] = {desktopNumber == 1 ? space.id64 : space2.id64};
        return window;
    }
    // The pid is read from the window server's snapshot, so the window must still be open and its
    // process identity must be available.
    NativeWindowIdentity identityOf(const std::string& title) {
        const auto number = windowNumbers.at(title);
        return NativeWindowIdentity{*restore->restartRestoreProcessIdentity(world().snapshot().windows.at(number).pid), number};
    }
    std::int32_t pidOf(const std::string& title) const { return world().snapshot().windows.at(windowNumbers.at(title)).pid; }

    // The app name is appended as given: windows opened for "Mail" carry com.example.mail, so
    // callers pass "mail" here. Index 0 is marked as the front window.
    RestartRestoreSlot slot(const std::string& app, int desktopNumber, std::int64_t workAreaID, std::int64_t stackIndex) const {
        return {.desktopKey = (desktopNumber == 1 ? space : space2).key(),
                .layerID = std::nullopt,
                .workAreaID = workAreaID,
                .stackIndex = stackIndex,
                .isFront = stackIndex == 0,
                .bundleIdentifier = "com.example." + app,
                .frame = std::nullopt,
                .wasHiddenByLayer = false};
    }
    RestartRestorePass::Match match(const std::string& title, RestartRestoreSlot slot, int onDesktop) const {
        // Worked out before slot is moved from in the return. A slot on Desktop 1 for a window on
        // Desktop 2 needs a move; one on the same Desktop does not.
        const bool elsewhere = slot.desktopKey != (onDesktop == 1 ? space : space2).key();
        return {std::move(slot), windowNumbers.at(title), pidOf(title), elsewhere, (onDesktop == 1 ? space : space2).key()};
    }

    // As the run calls them: on the run's queue, off the main thread (a
    // synchronous call runs its block on the caller's thread).
    void applyPass(const RestartRestorePass& pass) {
        // The pass is captured by value, so the block does not depend on the caller's temporary.
        // The drain with 0 leaves later work waiting, such as the finish three seconds after a
        // closed pass.
        shadow->async([this, pass] { restore->applyRestartRestorePass(pass); });
        runtime.runUntilIdle(0);
    }
    std::vector<RestartRestorePass::Match> performMoves(const RestartRestorePass& pass) {
        // The result is shared with the block, which may outlive this frame if the drain ends
        // before it has run.
        auto moved = std::make_shared<std::vector<RestartRestorePass::Match>>();
        shadow->async([this, pass, moved] { *moved = restore->performRestartRestoreMoves(pass); });
        runtime.runUntilIdle(0);
        return *moved;
    }
    template <class F>
    auto onModelQueue(F&& f) {
        return modelRuntime->queue()->syncResult(std::forward<F>(f));
    }

    NativeSpaceInfo space2 = nativeSpace(2, "SPACE-2", displayIdentifier);
    std::shared_ptr<DesktopProfile> other;
    std::shared_ptr<ScriptedWindowSpaceMembership> membership = std::make_shared<ScriptedWindowSpaceMembership>();
    std::shared_ptr<WindowPlacementStore> placements =
        std::make_shared<WindowPlacementStore>(runtime, log, platform.processServices, folder / "window-placements.json");
    std::shared_ptr<RestartRestoreJournal> journal;
    std::shared_ptr<ScriptedWindowMover> mover = std::make_shared<ScriptedWindowMover>();
    std::shared_ptr<LayoutManagerRestartRestore> restore;
    // Serial, so passes queued here run one after the other in the order they were queued.
    std::shared_ptr<DispatchQueue> shadow = runtime.makeSerialQueue(RestartRestoreRun::kQueueLabel, QualityOfService::utility);
    std::vector<WorkspaceEventKind> updates;
    // Read at the moment restore asks, so a test can change it between passes. Tests use 1.0 for a
    // user who is typing and 3.0 for one who has stopped.
    double idle = 10;
};

}  // namespace corvane::testing
