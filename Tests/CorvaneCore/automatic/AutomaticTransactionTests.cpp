/*
 * Drives automatic update transactions through the coordinator with a fake model and a fake window
 * capture, and checks what each one records, returns or throws. A transaction passes admission
 * checks, captures the windows, runs the model's planned update and records a decision; it can be
 * withheld before the capture, after it or after planning. Tests set state or hooks on the fakes
 * first, then call performAutomaticUpdate and read the decisions, details, context or log.
 * Explicit operations go through a coordinator object shared with the code under test, which is
 * how a test interrupts a running transaction. The last test interleaves transactions from two
 * queues under many seeds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceModel.hpp"

namespace corvane {
namespace {

using testing::FakeAutomaticObservationCapturing;
using testing::FakeAutomaticWorkspaceModel;
using Availability = EffectiveManagementAvailability;

// Wires one coordinator to its fakes. Member order matters: the log needs the runtime and session
// health, and the coordinator needs the runtime, log, operations and capture. The model comes
// last, so its pointer back to the coordinator is set in the constructor body.
struct TransactionWorld {
    explicit TransactionWorld(std::uint64_t seed = testSeed()) : runtime(deterministicTestOptions(seed)) { model.coordinator = &coordinator; }

    DeterministicRuntime runtime;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), runtime.systemLog(), sessionHealth};
    // Shared with the coordinator, so an explicit operation a test begins here is one the
    // coordinator sees.
    std::shared_ptr<WorkspaceOperationCoordinator> operations = std::make_shared<WorkspaceOperationCoordinator>();
    std::shared_ptr<FakeAutomaticObservationCapturing> capturing = [] {
        auto fake = std::make_shared<FakeAutomaticObservationCapturing>();
        // The default picture holds one window, number 8812 of process 412; tests replace or
        // extend it.
        fake->picture.snapshots = {DebugWindowSnapshot{0, 8812, 412, "Mail", "", 0, {0, 25, 720, 875}}};
        return fake;
    }();
    AutomaticWorkspaceCoordinator coordinator{{runtime, log, operations, capturing, false}};
    FakeAutomaticWorkspaceModel model;

    // Ids start at 1 and rise by one, so they are unique within a world. The date is fixed, so
    // events differ only in id and kind.
    WorkspaceEvent event(WorkspaceEventKind kind = WorkspaceEventKind::windowServer) { return {++nextEventID, kind, Date{700'000'000}}; }
    std::uint64_t nextEventID = 0;
};

// One table row. `captures` and `plannedRuns` tell how far the transaction got: 0 and 0 means
// stopped at admission, 1 and 0 stopped after the capture, 1 and 1 planned. `ignoring` is the
// safety-pause source to disregard, and `returned` is the expected return value.
struct AdmissionCase {
    const char* name;
    std::function<void(TransactionWorld&)> arrange;
    std::string outcome;
    std::optional<std::string> reason;
    int captures;
    int plannedRuns;
    std::optional<std::string> ignoring = std::nullopt;
    WorkspaceEventKind kind = WorkspaceEventKind::windowServer;
    std::optional<std::string> returned = std::nullopt;
};

// Records details from inside a planned update, as part of its work. A planned update that then
// returns no mutation can still explain itself: the proposal's reason or a failed effect ends up
// in the decision.
void recordDetails(TransactionWorld& world, const PlannedAutomaticUpdateRequest& request, std::optional<std::string> reason,
                   std::vector<AutomaticEffectRecord> effects = {}) {
    world.coordinator.record({request.event.id, {}, std::nullopt, AutomaticUpdateProposal{request.event.id, "space", {}, std::move(reason)}, {},
                              std::move(effects)});
}

TEST(AutomaticTransaction, AdmissionPlanningAndDecisionTable) {
    // Some rows capture this by reference, so it must outlive the loop that runs them.
    const NativeSpaceInfo space;
    const std::vector<AdmissionCase> cases{
        {"a safety pause withholds before any capture", [](auto& w) { w.model.safetyPauseSource = "native-space"; }, "withheld",
         "safety pause: native-space", 0, 0},
        {"a disregarded safety-pause source admits", [](auto& w) { w.model.safetyPauseSource = "native-space"; }, "withheld",
         "no mutation proposed", 1, 1, "native-space"},
        {"an unmanaged Desktop", [&](auto& w) { w.model.availability = Availability::DesktopUnmanaged{space}; }, "withheld",
         "active Desktop unmanaged", 0, 0},
        {"a pending Desktop resume", [&](auto& w) { w.model.availability = Availability::DesktopResumePending{space}; }, "withheld",
         "active Desktop resume pending", 0, 0},
        {"no stable identity", [](auto& w) { w.model.availability = Availability::StableIdentityUnavailable{std::nullopt}; }, "withheld",
         "stable identity unavailable", 0, 0},
        {"shutting down", [](auto& w) { w.model.availability = Availability::ShuttingDown{}; }, "withheld", "shutting down", 0, 0},
        {"a global pause", [](auto& w) { w.model.availability = Availability::GloballyPaused{}; }, "withheld", "global pause", 0, 0},
        {"a current focus transition", [](auto& w) { w.model.focusTransitionCurrent = true; }, "withheld", "explicit focus transition active", 0,
         0},
        {"an active explicit operation", [](auto& w) { w.operations->beginExplicitOperation(); }, "withheld",
         "explicit workspace operation active", 0, 0},
        {"an explicit operation begun during the capture supersedes it",
         [](auto& w) {
             // The operation begins and ends while the capture is running, so none is active when
             // the capture returns. The transaction must still be withheld: what counts is that
             // one began, not that one is current.
             w.capturing->duringCapture = [&w] {
                 auto token = w.operations->beginExplicitOperation();
                 w.operations->endExplicitOperation(*token);
             };
         },
         "withheld", "explicit workspace operation superseded observation", 1, 0},
        {"nothing planned", [](auto&) {}, "withheld", "no mutation proposed", 1, 1},
        {"nothing planned while ownership needs a retry", [](auto& w) { w.model.ownershipRequiresRetry = true; }, "withheld",
         "lease or geometry authority unavailable", 1, 1},
        {"the planned update's own reason",
         [](auto& w) { w.model.plannedUpdate = [&w](const auto& request) { return recordDetails(w, request, "ambiguous geometry"), std::nullopt; }; },
         "withheld", "ambiguous geometry", 1, 1},
        {"an explicit operation begun during planning",
         [](auto& w) {
             // The same interruption, one stage later. Planning has run and proposed nothing, but
             // the reason must name the explicit operation rather than "no mutation proposed".
             w.model.plannedUpdate = [&w](const auto&) -> std::optional<std::string> {
                 auto token = w.operations->beginExplicitOperation();
                 w.operations->endExplicitOperation(*token);
                 return std::nullopt;
             };
         },
         "withheld", "explicit workspace operation superseded observation", 1, 1},
        {"a commit whose effect failed is a failure, not a lack of mutations",
         [](auto& w) {
             // Returns no mutation but records a failed effect. The outcome must be "failed", with
             // the effect's own message as the reason.
             w.model.plannedUpdate = [&w](const auto& request) {
                 AutomaticEffectRecord failed{AutomaticMutation::writeFrame(412, 8812, Rect(0, 25, 720, 875)), AutomaticEffectRecord::Outcome::failed,
                                              1, 1, "window refused the frame"};
                 return recordDetails(w, request, std::nullopt, {failed}), std::nullopt;
             };
         },
         "failed", "window refused the frame", 1, 1},
        {"a committed update", [](auto& w) { w.model.plannedUpdate = [](const auto&) { return std::optional<std::string>("Tiled 2 windows"); }; },
         "committed", std::nullopt, 1, 1, std::nullopt, WorkspaceEventKind::windowServer, "Tiled 2 windows"},
        {"a wake wakes the full-screen return even when withheld", [](auto& w) { w.model.availability = Availability::GloballyPaused{}; },
         "withheld", "global pause", 0, 0, std::nullopt, WorkspaceEventKind::wake},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row keeps pauses, hooks and counters from leaking into the next.
        TransactionWorld world;
        c.arrange(world);
        const auto event = world.event(c.kind);
        EXPECT_EQ(world.coordinator.performAutomaticUpdate(event, world.model, c.ignoring), c.returned);
        const auto decisions = world.model.recordedDecisions();
        // Must stop the row on a mismatch, since the lines below index the first decision.
        ASSERT_EQ(decisions.size(), 1u);
        EXPECT_EQ(decisions[0].eventID, event.id);
        EXPECT_EQ(decisions[0].outcome, c.outcome);
        EXPECT_EQ(decisions[0].reason, c.reason);
        EXPECT_EQ(decisions[0].proposedMutation, c.returned);
        // Within this table only a commit carries the model's earlier state; a planned update that
        // throws carries it too, as a later test shows.
        EXPECT_EQ(decisions[0].modelBefore, c.outcome == "committed" ? std::optional<std::string>("model-before") : std::nullopt);
        // The capture is what fills the context, so even a row withheld right after its capture
        // has one.
        EXPECT_EQ(decisions[0].contextSet, c.captures > 0) << "the context is offered while the decision is recorded";
        EXPECT_EQ(world.capturing->broadCaptures, c.captures);
        EXPECT_EQ(world.model.plannedRequests.snapshot().size(), static_cast<std::size_t>(c.plannedRuns));
        // The context belongs to the running transaction and must be empty again once it ends,
        // whatever the outcome.
        EXPECT_FALSE(world.coordinator.context().eventID.has_value());
        EXPECT_FALSE(world.coordinator.context().snapshots.has_value());
        // The wake row is withheld by a global pause yet still expects one wake, so this step must
        // not depend on admission.
        EXPECT_EQ(world.model.fullScreenWakes, c.kind == WorkspaceEventKind::wake ? 1 : 0);
    }
}

// A withheld transaction still keeps what it observed. The values set on the fakes are unusual
// ones, so they can be recognised in the recorded details.
TEST(AutomaticTransaction, ASupersededObservationIsRecordedWithItsWindows) {
    TransactionWorld world;
    world.model.ownershipGeneration = 6;
    world.model.geometryLatched = true;
    world.capturing->duringCapture = [&world] { world.operations->beginExplicitOperation(); };
    const auto event = world.event();
    world.coordinator.performAutomaticUpdate(event, world.model);
    const auto details = world.coordinator.details();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->proposal,
              (AutomaticUpdateProposal{event.id, "display:any|space-uuid:F00D", {}, "explicit workspace operation superseded observation"}));
    // The 6 is the ownership generation set on the model above.
    EXPECT_EQ(details->observation.activationGeneration, 6u);
    // The flag is the inverse of the latch: a latched geometry is not authoritative.
    EXPECT_FALSE(details->observation.geometryIsAuthoritative);
    EXPECT_EQ(details->observation.workspaceOperationIsCurrent, false);
    ASSERT_EQ(details->observation.windows.size(), 1u);
    // The process comes first and the window number second, the reverse of their order in the
    // captured snapshot.
    EXPECT_EQ(details->observation.windows[0], (WorkspaceObservation::Window{412, 8812, Rect(0, 25, 720, 875), std::nullopt}));
}

TEST(AutomaticTransaction, AFailingPlannedUpdateIsRecordedPassedOnAndFreesTheLock) {
    TransactionWorld world;
    world.model.plannedUpdate = [](const auto&) -> std::optional<std::string> { throw std::runtime_error("profile store unavailable"); };
    // EXPECT_THROW checks only the type, so the inner catch checks the message and rethrows for
    // the outer check.
    EXPECT_THROW(
        {
            try {
                world.coordinator.performAutomaticUpdate(world.event(), world.model);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "profile store unavailable");
                throw;
            }
        },
        std::runtime_error);
    auto decisions = world.model.recordedDecisions();
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].outcome, "failed");
    EXPECT_EQ(decisions[0].reason, "profile store unavailable");
    // A planned update that throws keeps the earlier model state, unlike the table's failed
    // effect, which records none.
    EXPECT_EQ(decisions[0].modelBefore, "model-before");
    EXPECT_FALSE(world.coordinator.context().eventID.has_value());

    // Without the hook the model proposes nothing. The second call uses the same coordinator, so
    // it could not reach a second decision if the exception had left the lock held.
    world.model.plannedUpdate = nullptr;
    world.coordinator.performAutomaticUpdate(world.event(), world.model);
    EXPECT_EQ(world.model.recordedDecisions().size(), 2u) << "the transaction lock was released";
}

// Both failures strike before planning. Unlike a planned update that throws, they leave no
// decision and no capture diagnostics; the caller learns of them only through the exception.
TEST(AutomaticTransaction, CaptureAndTrackedWindowFailuresPassOnWithoutADecision) {
    for (const bool failTracked : {true, false}) {
        TransactionWorld world;
        if (failTracked) {
            world.model.trackedWindowsError = "no Desktop profile";
        } else {
            world.capturing->captureError = "Accessibility unavailable";
        }
        EXPECT_THROW(world.coordinator.performAutomaticUpdate(world.event(), world.model), std::runtime_error);
        EXPECT_TRUE(world.model.recordedDecisions().empty());
        EXPECT_FALSE(world.coordinator.latestCaptureDiagnostics().has_value());
    }
}

TEST(AutomaticTransaction, CaptureDiagnosticsArePublishedAndTraced) {
    TransactionWorld world;
    // The duration of 12.9 is there to show truncation: the log must say 12, not 13. The last
    // field is empty, so that the log can be checked for leaving it out.
    world.capturing->picture.diagnostics = {"candidate-pid", 12.9, 7, 2, 1, 1, 1, 1, 2, 1, "pidOnly", false, std::nullopt};
    world.coordinator.performAutomaticUpdate(world.event(), world.model);
    EXPECT_EQ(world.coordinator.latestCaptureDiagnostics(), world.capturing->picture.diagnostics);
    std::vector<std::string> lines;
    for (const auto& entry : world.runtime.logEntries()) {
        // Filters on both category and text, so other entries in the same category do not upset
        // the count of one.
        if (entry.category == "autotile" && entry.message.find("autotile.capture") != std::string::npos) lines.push_back(entry.message);
    }
    ASSERT_EQ(lines.size(), 1u);
    for (const char* detail : {"captureDurationMs=12", "fullSnapshotCount=7", "routingHintEvidence=pidOnly", "routingHintMatched=false"}) {
        EXPECT_NE(lines[0].find(detail), std::string::npos) << detail << " in " << lines[0];
    }
    // An absent fallback reason drops the key altogether instead of printing an empty value.
    EXPECT_EQ(lines[0].find("fallbackReason"), std::string::npos);
}

// Twenty windows, numbered 8800 to 8819, exceed what a signature holds, so the cap can be seen.
TEST(AutomaticTransaction, TheRunningTransactionsRowsGiveTheCandidateSignature) {
    TransactionWorld world;
    world.capturing->picture.snapshots.clear();
    for (int number = 0; number < 20; ++number) {
        world.capturing->picture.snapshots.push_back(DebugWindowSnapshot{number, 8800 + number, 412, "Mail", "", 0, {0, 0, 10, 10}});
    }
    std::optional<std::string> signature;
    world.model.plannedUpdate = [&](const auto&) {
        // Read inside the planned update because the signature comes from the running
        // transaction's rows; after the transaction it is empty, as the last check shows.
        signature = world.coordinator.candidateSignature();
        return std::optional<std::string>();
    };
    world.coordinator.performAutomaticUpdate(world.event(), world.model);
    ASSERT_TRUE(signature);
    // Entries are separated by commas, so 15 commas mean 16 entries: four of the twenty windows
    // are left out.
    EXPECT_EQ(std::count(signature->begin(), signature->end(), ',') + 1, 16);
    // The first entry with its comma is 20 characters and "pid:412/window:" is 15, so 35
    // characters end just before the second window's number.
    EXPECT_EQ(signature->substr(0, 35), "pid:412/window:8800,pid:412/window:");
    EXPECT_EQ(world.coordinator.candidateSignature(), std::nullopt);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Two queues submit six transactions each while a third begins and ends explicit operations.
// However the seed interleaves them, a transaction must finish before another is admitted, and
// each must leave one decision.
TEST(AutomaticTransactionConcurrency, TransactionsFromTwoQueuesNeverOverlapAmidExplicitOperations) {
    forEachSeed(48, [](std::uint64_t seed) {
        TransactionWorld world(seed);
        // Seeded like the runtime, so a failing seed replays the same delays as well as the same
        // schedule.
        std::mt19937_64 random(seed);
        auto& runtime = world.runtime;
        world.model.modelQueue = runtime.makeSerialQueue("corvane.layout");
        const auto events = runtime.makeSerialQueue("corvane.workspace-events");
        const auto autoTile = runtime.makeSerialQueue("corvane.autotile");
        const auto commands = runtime.makeSerialQueue("corvane.hotkeys.commands");

        // Counts transactions between admission and decision; a value above 1 at admission means
        // two overlapped.
        int active = 0;
        int overlaps = 0;
        int admissions = 0;
        int errors = 0;
        world.model.onAdmission = [&] {
            ++admissions;
            if (++active > 1) ++overlaps;
        };
        world.model.onDecision = [&] { --active; };
        world.model.plannedUpdate = [&](const PlannedAutomaticUpdateRequest& request) -> std::optional<std::string> {
            // Ids 1 to 12 spread evenly: 3, 6, 9 and 12 throw, 1, 4, 7 and 10 commit, and the rest
            // propose nothing. An explicit operation can withhold a transaction before it gets
            // here, so fewer than four may throw.
            switch (request.event.id % 3) {
                case 0: throw std::runtime_error("planned update failed");
                case 1: return "committed " + std::to_string(request.event.id);
                default: return std::nullopt;
            }
        };
        constexpr int kPerQueue = 6;
        for (const auto& queue : {events, autoTile}) {
            for (int index = 0; index < kPerQueue; ++index) {
                // Events are made here rather than in the task, so ids 1 to 6 go to the first
                // queue and 7 to 12 to the second under every schedule.
                const auto event = world.event();
                queue->async([&world, &errors, event] {
                    try {
                        world.coordinator.performAutomaticUpdate(event, world.model);
                    } catch (const std::runtime_error&) {
                        // The coordinator passes planning failures on, so the task must catch
                        // them; the count is compared with the recorded failures below.
                        ++errors;
                    }
                });
            }
        }
        for (int index = 0; index < 8; ++index) {
            // Delays of 0 to 4 milliseconds scatter the operations among the transactions, and
            // several may fall on the same moment.
            const double delay = static_cast<double>(random() % 5) * 0.001;
            commands->asyncAfter(delay, [&world] {
                const auto token = world.operations->beginExplicitOperation();
                // The empty block waits for work already on the model's serial queue, so the
                // explicit operation stays active across it and transactions can run into it.
                world.model.modelQueue->sync([] {});
                world.operations->endExplicitOperation(*token);
            });
        }
        // The checks below need all queued and delayed tasks to have finished.
        runtime.runUntilIdle();

        const auto decisions = world.model.recordedDecisions();
        EXPECT_EQ(overlaps, 0);
        // Admission is counted even for transactions later withheld, so the total is twelve under
        // every seed.
        EXPECT_EQ(admissions, 2 * kPerQueue);
        EXPECT_EQ(decisions.size(), static_cast<std::size_t>(2 * kPerQueue)) << "one decision per transaction";
        std::set<std::uint64_t> decided;
        int failed = 0;
        for (const auto& decision : decisions) {
            decided.insert(decision.eventID);
            if (decision.outcome == "failed") ++failed;
        }
        // Equal sizes mean no event was decided twice; with twelve decisions, each event has
        // exactly one.
        EXPECT_EQ(decided.size(), decisions.size());
        // Compared with the caught exceptions rather than a fixed four, because the number that
        // reach planning varies with the seed.
        EXPECT_EQ(failed, errors) << "every failure is recorded and passed on";
        EXPECT_FALSE(world.coordinator.context().eventID.has_value());
    });
}

}  // namespace
}  // namespace corvane
