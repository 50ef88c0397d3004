#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <array>
#include <utility>

namespace corvane::ranks {

namespace {

// Transaction locks, outermost first. Component state locks are leaves and
// are not listed: nothing is taken while one is held.
constexpr std::array<std::pair<std::string_view, int>, 15> kLockRanks{{
    // The settings import journal: held across whole file captures and
    // restores, so it comes before every lock such work may take.
    {"corvane.settings-import-journal", 50},
    {"corvane.explicit-operation-gate", 100},
    {"corvane.automatic-transaction", 200},
    // The full-screen focus return: its application gate, then its state,
    // which stays held across the return's final focus commit.
    {"corvane.fullscreen-return.gate", 205},
    {"corvane.fullscreen-return.state", 210},
    // Held while a write of a focus transition checks that the transition is
    // still current and performs the write.
    // Presentation: the overlay's epoch lock, then the presentation
    // application gate; the currency checks inside them read the focus
    // transition and closure state locks, and the arbiter's leaf lock last.
    {"corvane.presentation-epoch", 220},
    {"corvane.presentation-application-gate", 230},
    {"corvane.focus-transition-coordinator", 250},
    // Explicit focus effect leases per transition: taken inside the
    // coordinator's lock, and never held while the effect gate is taken.
    {"corvane.focus-effect-registry", 280},
    {"corvane.effect-application-gate", 300},
    // Space ownership of automatic work: held across the frame writes made
    // under a current ownership lease, never while waiting for the automatic
    // transaction or the model queue.
    {"corvane.automatic-space-ownership", 350},
    {"corvane.frame-write", 400},
    // The closure focus arbiter's state: taken inside the effect gate (and
    // inside a frame write that checks a lease), and held across a model
    // commit, which takes only leaf locks.
    {"corvane.window-closure.state", 450},
    // The retirement judge's state: taken inside the closure state when a
    // retirement is committed, and held across the model change, which
    // takes only leaf locks.
    {"corvane.window-retirement.state", 470},
    // The launch focus leases: held while the handoff completes its claim
    // and while currency checks consult the launch arbiter, whose lock is
    // the inner one.
    {"corvane.logical-launch-focus-transactions", 480},
}};

// Synchronous hops only go down this table: the main thread waits for the
// automatic queues, they wait for the model queue, and the model queue waits
// for focus and Accessibility work, never the other way round.
constexpr std::array<std::pair<std::string_view, int>, 15> kQueueRanks{{
    {"corvane.hotkeys.commands", 900},
    // Stack bar gestures run as explicit operations, as hot keys do.
    {"corvane.stack-hud-selection", 900},
    // Settings work (imports, rule saves, layer commands) runs explicit
    // operations and enters the model queue synchronously.
    {"corvane.settings-archive", 900},
    // A tick's job on the workspace event loop waits for the tick on the
    // auto-tile queue.
    {"corvane.workspace-events", 850},
    {"corvane.autotile", 800},
    {"corvane.layer-activation", 700},
    // The retry of a quit application's retirements runs its pass on the
    // model queue synchronously.
    {"corvane.window-closure.coordinator", 600},
    // Each pass of a restart restore enters the model queue synchronously,
    // and start-up waits on the main thread for the first pass.
    {"corvane.restart-restore-shadow", 550},
    {"corvane.layout", 500},
    // The placement save at quit waits for the write queue from the model queue.
    {"corvane.window-placements", 450},
    // The model queue waits for the restart-restore journal's writes at quit
    // and at power-off.
    {"corvane.restart-restore", 440},
    {"corvane.focus-transition", 300},
    {"corvane.ax-registration", 200},
    {"corvane.ax-window-enumeration", 200},
    {"corvane.ax-callback-resolution", 200},
}};

}  // namespace

int lockRank(std::string_view name) {
    for (const auto& [lockName, rank] : kLockRanks) {
        if (lockName == name) return rank;
    }
    return kLeafLockRank;
}

std::optional<int> queueRank(std::string_view label) {
    if (label == kMainQueueLabel) return kMainQueueRank;
    for (const auto& [queueLabel, rank] : kQueueRanks) {
        if (queueLabel == label) return rank;
    }
    return std::nullopt;
}

}  // namespace corvane::ranks
