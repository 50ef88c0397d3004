// Cost of one new window on the auto-tile controller: a windowCreated event
// from the intake, through its enrollment intent, the candidate scheduler,
// the workspace event loop and the candidate execution, to its reported
// outcome, while other chains wait on the retry ladder holding windows of
// their own. The model, the intents and the execution answer at once.

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "Support/autotile/FakeAutoTileLayoutOperations.hpp"
#include "Support/autotile/ScriptedRestrictedCandidateCoordinator.hpp"
#include "Support/presentation/RecordingFeedbackPresenter.hpp"

#include "QuietSystemLog.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace corvane {
namespace {

// Tells the benchmark when a commit was presented: the outcome is reported
// right after, in the same block of the controller's queue.
class SignallingFeedbackPresenter final : public FeedbackPresenter {
public:
    explicit SignallingFeedbackPresenter(std::shared_ptr<Semaphore> presented) : presented_(std::move(presented)) {}
    void showLayout(Completion) override { presented_->signal(); }
    void showLayer(const std::optional<std::string>&, Completion) override {}
    void showLayerError(const std::string&) override {}

private:
    std::shared_ptr<Semaphore> presented_;
};

ManagedWindowEvent benchmarkCreation(std::int32_t pid, double uptime) {
    WindowCandidateRoutingHint hint;
    hint.pid = pid;
    hint.process = ProcessInstanceIdentity{pid, Date{1000}};
    hint.address = WindowServerAddress{pid, 1};
    hint.evidence = WindowCandidateRoutingEvidence::axWindowNumber;
    return ManagedWindowEvent{ManagedWindowEventKind::windowCreated, pid, uptime, std::nullopt, hint};
}

void candidateFromIntakeToOutcome(benchmark::State& state) {
    const auto waiting = static_cast<std::int32_t>(state.range(0));
    ProductionRuntime runtime(ProductionRuntime::Options{std::make_shared<QuietSystemLog>()});
    SessionHealthMonitor sessionHealth;
    AppLog log(runtime.clock(), runtime.systemLog(), sessionHealth);
    auto model = std::make_shared<testing::FakeAutoTileLayoutOperations>(runtime);
    auto coordinator = std::make_shared<testing::ScriptedRestrictedCandidateCoordinator>(runtime, log);
    std::shared_ptr<Semaphore> claimed = runtime.makeSemaphore(0);
    std::shared_ptr<Semaphore> presented = runtime.makeSemaphore(0);
    // Waiting chains claim their window and wait for their observer; the
    // measured window is committed at its first attempt.
    constexpr std::int32_t kMeasuredPID = 1'000'000;
    coordinator->setScript([claimed](const WindowCandidateHint& hint, const ClaimExactWindow& claim) -> RestrictedCandidateExecutionResult {
        const AutomaticWindowKey key{hint.event.pid, 1};
        claim(key, hint.event.routingHint->nativeIdentity());
        if (hint.event.pid >= kMeasuredPID) return {RestrictedCandidateExecutionResult::Committed{{key}, "Enrolled."}};
        claimed->signal();
        return {RestrictedCandidateExecutionResult::Rejected{RestrictedCandidateRejection::observerNotReady}};
    });
    AutoTileController::Configuration configuration;
    // Neither a timer tick nor a retry of the waiting chains within the measurement.
    configuration.initialTickDelayOverride = 1000;
    configuration.candidateSchedulerConfiguration.retryDelays = {0, 1000};
    auto controller = AutoTileController::make({.runtime = runtime,
                                                .log = log,
                                                .layoutManager = model,
                                                .feedbackPresenter = std::make_shared<SignallingFeedbackPresenter>(presented),
                                                .workspaceEventLoop = std::make_shared<WorkspaceEventLoop>(runtime),
                                                .automaticCoordinator = coordinator,
                                                .monotonicClock = std::make_shared<SystemAutomaticMonotonicClock>(runtime.clock()),
                                                .uuids = std::make_shared<RandomUuidGenerator>(),
                                                .makeEventSource = {},
                                                .workspaceNotifications = nullptr,
                                                .defaultNotifications = nullptr,
                                                .isLauncherProcess = {},
                                                .clearLauncherPanelHints = {}},
                                               configuration);
    controller->start();
    for (std::int32_t pid = 1; pid <= waiting; ++pid) controller->submitManagedWindowEvent(benchmarkCreation(pid, 0));
    for (std::int32_t pid = 1; pid <= waiting; ++pid) claimed->wait();

    // A new window each time: the previous chain may still be ending when
    // its presentation has been signalled.
    std::int32_t measured = kMeasuredPID;
    for (auto _ : state) {
        controller->submitManagedWindowEvent(benchmarkCreation(measured++, runtime.uptime()));
        if (!presented->wait(5.0)) {
            const auto st = controller->state();
            std::fprintf(stderr, "recorded=%zu live=%zu outcome=%s reason=%s msg=%s\n", coordinator->recorded().size(),
                         controller->candidateScheduler().inspect().liveAttempts,
                         st.lastCandidateOutcome ? std::string(caseName(*st.lastCandidateOutcome)).c_str() : "-",
                         st.lastCandidateReason.value_or("-").c_str(), st.lastMessage.value_or("-").c_str());
            state.SkipWithError("the window was not presented");
            break;
        }
    }
    if (controller->candidateScheduler().inspect().claims < static_cast<std::size_t>(waiting)) state.SkipWithError("chains are not waiting");
    controller->stop(false);
}

BENCHMARK(candidateFromIntakeToOutcome)->Arg(250)->Arg(500)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane
