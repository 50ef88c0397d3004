/*
 * Drives ManagementRuntimeController through starts, pauses, resumes and failures, and checks
 * which effects run and in what order. The effects and the change handler append to one shared
 * list, so their relative order is visible. A test changes the pauses or the recorder, calls
 * activate or reconcile, and then compares and empties the list; changing a pause adds nothing to
 * it until the controller is called. Trace and log lines are checked through the recording system
 * log.
 */
#include "CorvaneCore/model/ManagementRuntimeController.hpp"

#include "CorvaneCore/shell/TraceLines.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::traceEvents;

// Effects that record their calls in order; automatic tiling is a flag the
// start and stop effects set.
struct RecordingEffects {
    std::vector<std::string> calls;
    bool autoTileRunning = false;
    // Answers both managementAvailable and effectiveAvailability, so the two agree. It does not
    // follow the pauses: it stays true in the pause tests, where the controller still has to pass
    // false to reconcileHotKeys.
    bool available = true;
    // When not empty, the matching effect throws with this text; hotKeyError works the same way.
    std::string resumeError;
    std::string hotKeyError;
    std::vector<std::shared_ptr<ManagementResumeCompletion>> resumeCompletions;

    // The callbacks capture this, so the recorder must stay at its address for as long as a
    // controller uses them. Assigning a fresh value to it is fine, since the address stays the
    // same.
    ManagementRuntimeController::Effects effects() {
        return {
            .isAutoTileEnabled = [this] { return autoTileRunning; },
            .startAutoTile =
                [this] {
                    calls.push_back("startAutoTile");
                    autoTileRunning = true;
                },
            .stopAutoTile =
                [this] {
                    calls.push_back("stopAutoTile");
                    autoTileRunning = false;
                },
            .reconcilePendingResume =
                [this] {
                    calls.push_back("reconcilePendingResume");
                    // Thrown after the call is recorded, so a failing effect still shows up in the
                    // list.
                    if (!resumeError.empty()) throw std::runtime_error(resumeError);
                },
            .reconcileHotKeys =
                [this](bool managementAvailable) {
                    calls.push_back(managementAvailable ? "reconcileHotKeys(true)" : "reconcileHotKeys(false)");
                    if (!hotKeyError.empty()) throw std::runtime_error(hotKeyError);
                },
            .hideFeedback = [this] { calls.push_back("hideFeedback"); },
            .invalidateLaunchAuthority = [this] { calls.push_back("invalidateLaunchAuthority"); },
            .reconcileLayoutAfterResume = [this] { calls.push_back("reconcileLayoutAfterResume"); },
            .noteManagementResumed =
                [this](std::shared_ptr<ManagementResumeCompletion> completion) {
                    calls.push_back("noteManagementResumed");
                    resumeCompletions.push_back(std::move(completion));
                },
            .managementAvailable = [this] { return available; },
            .effectiveAvailability =
                [this]() -> EffectiveManagementAvailability {
                // The Desktop and the lease are left empty; these tests need just the kind of
                // answer.
                if (available) return EffectiveManagementAvailability::Available{{}, {}};
                return EffectiveManagementAvailability::StableIdentityUnavailable{std::nullopt};
            },
            .restoreHiddenLayers = [this] { calls.push_back("restoreHiddenLayers"); },
        };
    }
};

class ManagementRuntimeControllerTest : public ::testing::Test {
protected:
    // The change handler is set before the controller is returned, so the run caused by activate()
    // is recorded too.
    std::unique_ptr<ManagementRuntimeController> make(bool autoTileEnabledByConfiguration = true) {
        auto controller = std::make_unique<ManagementRuntimeController>(state, recorded.effects(), autoTileEnabledByConfiguration, log);
        controller->setChangeHandler([this] { recorded.calls.push_back("changeHandler"); });
        return controller;
    }
    // Empties the list while reading it, so each expectation covers just the calls since the
    // previous one.
    std::vector<std::string> takeCalls() { return std::exchange(recorded.calls, {}); }

    TestClock clock;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{clock, systemLog, sessionHealth};
    ManagementStateController state{nullptr, log};
    RecordingEffects recorded;
};

TEST_F(ManagementRuntimeControllerTest, EnteringAndLeavingAPauseApplyTheirEffectsInOrder) {
    const auto controller = make();
    controller->activate();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"reconcilePendingResume", "startAutoTile", "reconcileHotKeys(true)", "changeHandler"}));

    state.setPaused(true);
    // Two pauses are set before a single reconcile, so they count as one entry into the pause: one
    // set of effects and one trace line naming both.
    state.setSafetyPause("layouts", "L.");
    const ManagementSnapshot paused = controller->reconcile();
    // Launch authority is invalidated and hidden layers are restored on entry alone; the next
    // reconcile, still paused, repeats neither.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"invalidateLaunchAuthority", "restoreHiddenLayers", "stopAutoTile",
                                                     "reconcileHotKeys(false)", "hideFeedback", "changeHandler"}));
    EXPECT_TRUE(paused.paused && paused.userPaused && paused.safetyPaused);

    // Still paused: the paused effects again, without a trace.
    controller->reconcile();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"stopAutoTile", "reconcileHotKeys(false)", "hideFeedback", "changeHandler"}));

    const auto completion = std::make_shared<ManagementResumeCompletion>([] {});
    // Handed over before the pause is lifted, because the reconcile that leaves the pause passes
    // it to noteManagementResumed.
    controller->setNextResumeCompletion(completion);
    state.setPaused(false);
    // Both pauses have to go; either one alone would keep the controller paused.
    state.setSafetyPause("layouts", std::nullopt);
    controller->reconcile();
    // Compared with activation, leaving a pause adds the layout reconciliation and the resume
    // note, after tiling and hot keys are back and before the change handler.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"reconcilePendingResume", "startAutoTile", "reconcileHotKeys(true)",
                                                     "reconcileLayoutAfterResume", "noteManagementResumed", "changeHandler"}));
    EXPECT_EQ(recorded.resumeCompletions, (std::vector<std::shared_ptr<ManagementResumeCompletion>>{completion}));

    // Running steadily: nothing is started and the completion is gone.
    controller->reconcile();
    // startAutoTile is missing because isAutoTileEnabled already reports tiling as running.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"reconcilePendingResume", "reconcileHotKeys(true)", "changeHandler"}));

    // One line although two reconciles ran while paused: the trace marks the transition.
    EXPECT_EQ(traceEvents(systemLog, "management.pause.entered"),
              (std::vector<std::string>{"event=management.pause.entered safetySources=layouts userPaused=true"}));
    EXPECT_EQ(traceEvents(systemLog, "management.pause.left"),
              (std::vector<std::string>{"event=management.pause.left safetySources=\"\" userPaused=false"}));
}

// Tiling that ran before the pause comes back, and tiling that was stopped stays stopped. With no
// running time before the pause, the configuration decides.
TEST_F(ManagementRuntimeControllerTest, AutomaticTilingResumesAsItWasBeforeThePause) {
    const struct {
        const char* name;
        bool startPaused;
        bool enabledByConfiguration;
        bool stopTilingBeforePause;
        bool runningAfterResume;
    } cases[] = {
        {"running before the pause", false, true, false, true},
        {"stopped before the pause, though configured on", false, true, true, false},
        {"started paused and configured on", true, true, false, true},
        {"started paused and configured off", true, false, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The controller of the previous row is already gone, so its callbacks cannot touch the
        // new recorder.
        recorded = RecordingEffects{};
        state.setPaused(row.startPaused);
        const auto controller = make(row.enabledByConfiguration);
        controller->activate();
        // Stands for tiling being stopped while running. In the second row activate() turns the
        // flag on, this turns it off, and the resume must leave it off although the configuration
        // says on.
        if (row.stopTilingBeforePause) recorded.autoTileRunning = false;
        state.setPaused(true);
        // For rows that start paused this is a second paused pass, with tiling already stopped. It
        // must not remember "stopped" as the state to return to, or the third row would end
        // without tiling.
        controller->reconcile();
        state.setPaused(false);
        controller->reconcile();
        EXPECT_EQ(recorded.autoTileRunning, row.runningAfterResume);
    }
}

TEST_F(ManagementRuntimeControllerTest, AProcessStartedPausedAppliesThePausedEffectsWithoutATrace) {
    state.setSafetyPause("accessibility", "Allow Accessibility.");
    const auto controller = make();
    const ManagementSnapshot snapshot = controller->activate();
    // No launch authority is invalidated and no layers are restored, since there was no running
    // state to leave.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"stopAutoTile", "reconcileHotKeys(false)", "hideFeedback", "changeHandler"}));
    EXPECT_TRUE(traceEvents(systemLog, "management.pause.entered").empty());
    EXPECT_TRUE(snapshot.safetyPaused);
    EXPECT_FALSE(snapshot.userPaused);
}

TEST_F(ManagementRuntimeControllerTest, BeforeActivationAReconcileOnlyRecordsThePauseState) {
    const auto controller = make();
    state.setPaused(true);
    controller->reconcile();
    // The change handler runs even before activation, but no effect does; previouslyPaused() still
    // follows the state.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"changeHandler"}));
    EXPECT_TRUE(controller->previouslyPaused());
    EXPECT_FALSE(controller->isActive());
}

TEST_F(ManagementRuntimeControllerTest, FailedResumeAndHotKeyEffectsAreLoggedAndTheRestStillRuns) {
    const auto controller = make();
    recorded.resumeError = "the Desktop vanished";
    recorded.hotKeyError = "registration refused";
    controller->activate();
    // Both effects throw, and the list is the same as for a healthy start: neither error stops the
    // later steps or leaves activate().
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"reconcilePendingResume", "startAutoTile", "reconcileHotKeys(true)", "changeHandler"}));
    EXPECT_EQ(systemLog.messages("menu"), (std::vector<std::string>{"[management] Deferred Desktop resume failed: the Desktop vanished"}));
    EXPECT_EQ(systemLog.messages("hotkey"), (std::vector<std::string>{"[management] Hotkey reconciliation failed: registration refused"}));

    // While pausing a hot-key failure is not worth a line.
    state.setPaused(true);
    // hotKeyError is still set, so the hot-key effect throws again here; the count staying at one
    // shows that this failure goes unlogged.
    controller->reconcile();
    EXPECT_EQ(systemLog.messages("hotkey").size(), 1u);
}

TEST_F(ManagementRuntimeControllerTest, TheSnapshotReportsTheWithheldReasonWithoutEffects) {
    const auto controller = make();
    recorded.available = false;
    const ManagementSnapshot snapshot = controller->snapshot();
    // The availability callbacks record nothing, so an empty list means that no acting effect and
    // no change handler ran.
    EXPECT_TRUE(takeCalls().empty());
    // Not paused and yet not effective: the two fields are separate, and here the code and the
    // reason come from the missing identity.
    EXPECT_EQ(snapshot, (ManagementSnapshot{.userPaused = false,
                                            .safetyPaused = false,
                                            .paused = false,
                                            .effective = false,
                                            .withheldCode = ManagementWithheldCode::stableIdentityUnavailable,
                                            .withheldReason = "The active Desktop could not be resolved."}));
}

}  // namespace
}  // namespace corvane
