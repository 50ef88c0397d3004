/*
 * Tests which path a window frame write takes, how refusals and failures reach the caller, and how
 * frames are captured and put back. The recorder stands in for the focus path: it notes each
 * request without touching a window, and passes rule decisions and the mover through from a
 * controller. Joined to a boundary over a simulated desktop, it lets a test tell the two paths
 * apart, since recorded moves mean the focus path and attribute writes mean the mover. The layout
 * executor is driven first by plain lambdas for reading and writing, then by the controller's
 * accessor and the boundary.
 */
#include "ControllerTestWorld.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/system/SystemTestSupport.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/system/WindowRuleError.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include "CorvaneCore/system/AccessibilityWindowController.hpp"

namespace corvane {
namespace {

using testing::ControllerWorld;
using Decision = WindowRulePolicy::Decision;

// The controller's rule decision and frame mover, and a focus path that
// records what it was asked and may be told to fail.
class RecordingFrameWriting final : public WindowFrameWriting {
public:
    // Without a controller only `move` may be called, because `ruleDecision` and `frameMover`
    // dereference the pointer unchecked.
    explicit RecordingFrameWriting(AccessibilityWindowController* controller = nullptr) : controller_(controller) {}

    // The request is recorded before anything else happens, so a move told to fail still appears
    // in `moves()`.
    void move(const std::shared_ptr<ManagedWindow>&, const Rect& frame, FocusTransitionID transactionID) override {
        focusPathMoves.withLock([&](auto& moves) { moves.emplace_back(transactionID, frame); });
        const int now = ++inside;
        int seen = maximumInside.load();
        // Raises the maximum without a lock. A failed exchange reloads `seen`, so the loop ends
        // once this thread has stored `now` or another has stored at least as much.
        while (now > seen && !maximumInside.compare_exchange_weak(seen, now)) {
        }
        // Runs between the increment and the decrement, so a second caller entering meanwhile
        // lifts `maximumInside` to 2.
        if (whileInside) whileInside();
        --inside;
        // Thrown only after `inside` has been lowered, so a failed move doesn't count as still
        // running.
        if (focusPathFails) throw std::runtime_error("A newer focus transition superseded this operation.");
    }
    Decision ruleDecision(const ManagedWindow& window) override { return controller_->ruleDecision(window); }
    WindowFrameMover& frameMover() override { return controller_->frameMover(); }

    std::vector<std::pair<FocusTransitionID, Rect>> moves() const { return focusPathMoves.snapshot(); }

    StateLocked<std::vector<std::pair<FocusTransitionID, Rect>>> focusPathMoves{{}, "recording-frame-writing"};
    std::function<void()> whileInside;
    bool focusPathFails = false;
    std::atomic<int> inside{0};
    std::atomic<int> maximumInside{0};

private:
    AccessibilityWindowController* controller_;
};

// Notes with one window at (100, 100, 400, 300); the boundary over the
// controller's rule decision and mover.
struct BoundaryWorld : ControllerWorld {
    // The members below are initialised before this body runs, so the controller already exists
    // when the windows are opened. The effects are cleared last, leaving only what the test itself
    // causes.
    BoundaryWorld() {
        desktop.app("Notes", "com.example.notes").window("Shopping", {100, 100, 400, 300}).window("Recipes", {600, 100, 400, 300});
        window = record(desktop.windowNumber("Shopping"));
        world().clearEffects();
    }

    // Looks at attribute writes to any window or application since the effects were cleared, not
    // just those to Shopping.
    bool wasWritten() const {
        for (const auto& effect : world().effects()) {
            if (effect.kind == SimEffectKind::attributeWrite) return true;
        }
        return false;
    }
    Rect frame(const std::string& title) const { return world().windowFrame(desktop.windowNumber(title)); }
    // Sets both halves: a rule naming Shopping by bundle identifier and title, and the answer the
    // policy gives when asked. Recipes has the same bundle identifier but another title.
    void ruleAnswers(Decision decision) {
        WindowRule rule;
        rule.bundleIdentifier = "com.example.notes";
        rule.title = "Shopping";
        rules->setRules({rule});
        policy->answer(decision);
    }

    std::shared_ptr<ManagedWindow> window;
    // Must stay declared before `boundary`, whose initialiser takes it; members are initialised in
    // declaration order.
    RecordingFrameWriting writing{&controllerOrMake()};
    WindowFrameEffectBoundary boundary{runtime, writing};
};

TEST(WindowFrameEffectBoundary, TheContextChoosesTheFocusPathOrTheRuleCheckedMover) {
    struct Case {
        std::string name;
        WindowFrameEffectContext context;
        // The transition expected to reach the focus path; nullopt means the rule-checked mover is
        // expected instead.
        std::optional<FocusTransitionID> focusPath;
    };
    // Constraint preservation is listed twice because its path depends on whether it carries a
    // transition: with 9 it takes the focus path, with nullopt the mover.
    const std::vector<Case> cases{
        {"a focus transition", WindowFrameEffectContext::focusTransition({7}), FocusTransitionID{7}},
        {"constraint preservation of a focus transition", WindowFrameEffectContext::constraintPreservation(FocusTransitionID{9}),
         FocusTransitionID{9}},
        {"constraint preservation on its own", WindowFrameEffectContext::constraintPreservation(std::nullopt), std::nullopt},
        {"a rollback", WindowFrameEffectContext::rollback("explicit layout rollback"), std::nullopt},
        {"an automatic update", WindowFrameEffectContext::automatic(31), std::nullopt},
        {"an explicit layout", WindowFrameEffectContext::explicitLayout(), std::nullopt},
        {"an undo", WindowFrameEffectContext::undo(), std::nullopt},
    };
    // Keeps the size and shifts the origin by (100, 50), far more than the 2 points within which
    // the mover leaves a window alone.
    const Rect target{200, 150, 400, 300};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new world for each case, so recorded moves, policy questions and effects all start
        // empty.
        BoundaryWorld world;
        world.ruleAnswers(Decision::manage);

        world.boundary.execute(world.window, target, testCase.context);

        if (testCase.focusPath) {
            EXPECT_EQ(world.writing.moves(), (std::vector<std::pair<FocusTransitionID, Rect>>{{*testCase.focusPath, target}}));
            EXPECT_TRUE(world.policy->questions().empty()) << "the focus path checks the rules itself";
            // The recorder never writes, so a write here would mean that the boundary had used the
            // mover as well.
            EXPECT_FALSE(world.wasWritten());
        } else {
            EXPECT_TRUE(world.writing.moves().empty());
            EXPECT_EQ(world.policy->questions().size(), 1u);
            EXPECT_EQ(world.frame("Shopping"), target);
        }
    }
}

TEST(WindowFrameEffectBoundary, AWindowTheRulesKeepOutIsRefusedWithoutAWrite) {
    // A pending decision is refused just like an exclusion, with the same error case and text.
    for (const Decision decision : {Decision::exclude, Decision::pending}) {
        SCOPED_TRACE(decision == Decision::exclude ? "excluded" : "pending");
        BoundaryWorld world;
        world.ruleAnswers(decision);

        try {
            world.boundary.execute(world.window, {200, 150, 400, 300}, WindowFrameEffectContext::automatic(4));
            // Reached only if `execute` returns normally. An exception of another type isn't
            // caught below and fails the test too.
            ADD_FAILURE() << "the write was not refused";
        } catch (const WindowRuleError& error) {
            EXPECT_EQ(error.error(), WindowRuleError::Case::excluded);
            EXPECT_STREQ(error.what(), "This window is excluded by a Window Rule.");
        }
        EXPECT_FALSE(world.wasWritten());
    }
}

TEST(WindowFrameEffectBoundary, AFailedFocusPathWritePassesThroughWithoutTouchingTheWindow) {
    BoundaryWorld world;
    world.writing.focusPathFails = true;

    // The exception reaches the caller, and the boundary doesn't fall back to the mover, which
    // would have left a write behind.
    EXPECT_THROW(world.boundary.execute(world.window, {200, 150, 400, 300}, WindowFrameEffectContext::focusTransition({3})), std::runtime_error);
    EXPECT_FALSE(world.wasWritten());
    EXPECT_EQ(world.frame("Shopping"), (Rect{100, 100, 400, 300}));
}

TEST(WindowFrameEffectBoundary, WritesFromSeveralThreadsRunOneAtATimeAndMayEnterTheFocusQueue) {
    forEachSeed(20, [](DeterministicRuntime& runtime, std::uint64_t) {
        // The focus path hops onto the focus-transition queue while the
        // boundary holds its write lock.
        auto focusQueue = runtime.makeSerialQueue("corvane.focus-transition");
        // Needs no controller, as only focus transitions are executed here and these ask for
        // neither a rule decision nor the mover.
        RecordingFrameWriting writing;
        writing.whileInside = [&] { focusQueue->sync([&] { runtime.sleep(0.1); }); };
        WindowFrameEffectBoundary boundary(runtime, writing);
        const auto window = testing::makeWindow({});
        auto layout = runtime.makeSerialQueue("corvane.layout");
        auto autotile = runtime.makeSerialQueue("corvane.autotile");
        const double start = runtime.uptime();

        // The layout queue gets two jobs and runs them in turn by itself, so only the autotile job
        // can compete with them for the boundary.
        for (const auto& queue : {layout, autotile, layout}) {
            queue->async([&] { boundary.execute(window, {0, 0, 100, 100}, WindowFrameEffectContext::focusTransition({1})); });
        }
        // Must finish before the scope ends, since the queued jobs hold the boundary and the
        // window by reference.
        runtime.runUntilIdle();

        EXPECT_EQ(writing.moves().size(), 3u);
        // This is the check for overlap. The serial focus queue would space out the sleeps even if
        // two moves were inside at once, so the elapsed time alone couldn't show it.
        EXPECT_EQ(writing.maximumInside.load(), 1);
        // Three sleeps of 0.1 in a row; the tolerance allows for rounding when they are added.
        EXPECT_NEAR(runtime.uptime() - start, 0.3, 1e-9);
    });
}

// --- Frame capture and restore -------------------------------------------------

struct ExecutorWindows {
    std::shared_ptr<ManagedWindow> first = testing::makeWindow({.number = 1});
    std::shared_ptr<ManagedWindow> unreadable = testing::makeWindow({.number = 2});
    std::shared_ptr<ManagedWindow> second = testing::makeWindow({.number = 3});
    std::shared_ptr<ManagedWindow> third = testing::makeWindow({.number = 4});

    // The x origin is ten times the window's number, so each frame identifies its window: `first`
    // is at 10, `second` (number 3) at 30 and `third` (number 4) at 40.
    std::optional<Rect> frame(const ManagedWindow& window) const {
        if (&window == unreadable.get()) return std::nullopt;
        const double index = window.element().objectID();
        return Rect{10 * index, 0, 100, 100};
    }
};

TEST(LayoutTransactionExecutor, CaptureKeepsTheFirstOccurrenceAndSkipsUnreadableFrames) {
    ExecutorWindows windows;
    int reads = 0;
    const LayoutTransactionExecutor executor(
        [&](const ManagedWindow& window) {
            ++reads;
            return windows.frame(window);
        },
        [](const auto&, const Rect&, const WindowFrameEffectContext&) {});
    // Another record carrying the same tracking ID, so a duplicate has to be recognised by that ID
    // rather than by pointer.
    const auto sameWindowOtherRecord = windows.first->adoptingTrackingID(windows.first->trackingID());

    const auto captured = executor.captureFrames({windows.first, windows.unreadable, windows.second, sameWindowOtherRecord});

    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured.entries()[0].window, windows.first);
    EXPECT_EQ(captured.entries()[0].frame, (Rect{10, 0, 100, 100}));
    EXPECT_EQ(captured.entries()[1].window, windows.second);
    EXPECT_FALSE(captured.contains(windows.unreadable->trackingID()));
    // The three reads are `first`, `unreadable` and `second`. The unreadable window costs a read
    // but gets no entry; the duplicate costs none.
    EXPECT_EQ(reads, 3) << "a window already captured is not read again";
}

TEST(LayoutTransactionExecutor, RestoreGoesOnPastFailuresAndReportsEachOnce) {
    ExecutorWindows windows;
    std::vector<std::pair<std::string, WindowFrameEffectContext>> writes;
    const LayoutTransactionExecutor executor([&](const ManagedWindow& window) { return windows.frame(window); },
                                             [&](const std::shared_ptr<ManagedWindow>& window, const Rect& frame, const WindowFrameEffectContext& context) {
                                                 // Recorded before the throw, so the failing write is
                                                 // counted among the three.
                                                 writes.emplace_back(window->trackingID().uuidString() + " " + std::to_string(frame.minX()), context);
                                                 if (window == windows.second) throw WindowRuleError::excluded();
                                             });
    const auto captured = executor.captureFrames({windows.first, windows.second, windows.third});
    const auto rollback = WindowFrameEffectContext::rollback("layer change rollback");

    // The last argument holds the tracking IDs to leave out; empty means that every captured
    // window is written.
    const auto failures = executor.restoreFrames(captured, rollback, {});

    ASSERT_EQ(writes.size(), 3u) << "the third window is written after the second failed";
    // `std::to_string` prints a double with six decimals, hence 40.000000 for an x of 40.
    EXPECT_EQ(writes[2].first, windows.third->trackingID().uuidString() + " 40.000000");
    for (const auto& write : writes) EXPECT_EQ(write.second, rollback);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].window, windows.second);
    EXPECT_EQ(failures[0].errorDescription(), "This window is excluded by a Window Rule.");

    // Clears the first restore's three writes, so that the check below sees only those of the
    // second.
    writes.clear();
    EXPECT_TRUE(executor
                    .restoreFrames(captured, rollback,
                                   {windows.first->trackingID(), windows.second->trackingID(), windows.third->trackingID()})
                    .empty());
    EXPECT_TRUE(writes.empty()) << "every window excluded: nothing written";
}

TEST(LayoutTransactionExecutor, PutsWindowsBackThroughTheBoundary) {
    BoundaryWorld world;
    const auto recipes = world.record(world.desktop.windowNumber("Recipes"));
    const LayoutTransactionExecutor executor(world.controller->frameAccessor(), world.boundary);
    // Has to come before the two layout writes, because the captured frames are what the restore
    // puts back.
    const auto captured = executor.captureFrames({world.window, recipes});
    // These writes go through the mover and really change the simulated windows, so the final
    // frames can match only if the restore wrote them back.
    world.boundary.execute(world.window, {0, 24, 700, 876}, WindowFrameEffectContext::explicitLayout());
    world.boundary.execute(recipes, {700, 24, 740, 876}, WindowFrameEffectContext::explicitLayout());

    const auto failures = executor.restoreFrames(captured, WindowFrameEffectContext::rollback("explicit layout rollback"), {});

    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(world.frame("Shopping"), (Rect{100, 100, 400, 300}));
    EXPECT_EQ(world.frame("Recipes"), (Rect{600, 100, 400, 300}));
}

}  // namespace
}  // namespace corvane
