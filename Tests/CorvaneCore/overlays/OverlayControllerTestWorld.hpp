/*
 * Gives overlay tests a real controller whose surroundings they steer through plain fields. The
 * controller reads `screens` and `windows` through callbacks, and the request helpers wrap content
 * in an authorization, a validation and, where needed, an application that consult `isValid`,
 * `admits` and `claimGranted`. Answers gather in `outcomes` and `presented`. The request helpers
 * do not drain the runtime, so a test calls run() itself; launch() does both.
 */
#pragma once

// The overlay controller over recording hosts on a deterministic runtime:
// one 1920x1080 display (number 1) and, to its right, display 2; a window
// list the tests fill; authorizations of space-A and space-B whose
// validation follows a flag; applications that run the overlay's body.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/overlays/OverlaySceneTestSupport.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/menubar/FakeAppearanceSettingsStore.hpp"
#include "Support/overlays/FakeOverlayHosts.hpp"

namespace corvane::testing {

// The two IDs must differ: one is passed as the controller's own process, and only the other
// counts as a regular application.
inline constexpr std::int64_t kOverlayOwnPID = 42;
inline constexpr std::int64_t kOverlayRegularPID = 7;

struct OverlayControllerWorld {
    explicit OverlayControllerWorld(std::uint64_t seed = 0)
        : runtime(deterministicTestOptions(seed)),
          log(runtime.clock(), systemLog, health),
          applicationGate(std::make_shared<FocusPresentationApplicationGate>(runtime, log)),
          controller(WorkAreaOverlayController::make({runtime, log, appearance, hosts.factories(), [this] { return screens; },
                                                      [this] {
                                                          // Counting the reads lets a test tell whether the
                                                          // controller looked at the window list at all.
                                                          ++windowListReads;
                                                          return windows;
                                                      },
                                                      [](std::int64_t pid) { return pid == kOverlayRegularPID; }, kOverlayOwnPID})) {}

    void run() { runtime.runUntilIdle(); }
    void launch() {
        controller->beginPresentationAfterApplicationLaunch();
        run();
    }
    std::vector<std::string> traces(std::string_view event) const { return traceEvents(systemLog, event); }

    // The flag chooses the scope: focus, clear and structure requests use the active Desktop,
    // while intent() passes false for a visible WorkArea intent.
    DesktopPresentationAuthorization authorization(const std::string& profile = kSceneProfileA, bool activeDesktop = true) const {
        if (activeDesktop) return {profile, {}, DesktopPresentationScope::ActiveDesktop{}, nullptr};
        return {profile, {}, DesktopPresentationScope::VisibleWorkAreaIntent{}, nullptr};
    }
    // The flag is read when the controller asks, not when the request is made, so a test can
    // invalidate a request already under way. The authorization is ignored: one flag answers for
    // every profile.
    WorkAreaOverlayController::Validation validate() {
        return [this](const DesktopPresentationAuthorization&) { return isValid; };
    }
    // Admits the body and answers `applied`, or refuses it.
    FocusPresentationApplication application(const FocusPresentationReceipt& receipt) {
        // A refusal comes first, so it neither runs the body nor spends time. Once admitted, the
        // delay passes before the body runs, which lets a test change state while an application
        // is in progress.
        return {receipt, [this](const std::function<void()>& body) {
                    if (!admits) return FocusPresentationOutcome::alreadyAbsentOrDifferentOwner;
                    if (applySeconds > 0) runtime.sleep(applySeconds);
                    body();
                    return FocusPresentationOutcome::applied;
                }};
    }
    // Runs the body every time: `admits` and `applySeconds` have no effect on intents.
    FocusVisualIntentApplication intentApplication(const FocusVisualIntent& intent) {
        return {intent.authority, [](const std::function<void()>& body) {
                    body();
                    return true;
                }};
    }
    // All structural requests share the world's one gate, and the claim is answered from the flag
    // at the moment it is asked for.
    FocusStructuralPresentationAuthorization structural(const FocusStructuralPresentationBaseline& baseline) {
        return {baseline, applicationGate, [this] { return claimGranted; }};
    }

    // Requests that record what they were told.
    void focus(const FocusOverlayContent& content, const FocusPresentationReceipt& receipt, const std::string& profile = kSceneProfileA) {
        // Outcomes are appended as they are delivered, so their order is that of completion, not
        // of the requests.
        controller->applyFocusPresentation(content, authorization(profile), validate(), application(receipt),
                                           [this](FocusPresentationOutcome outcome) { outcomes.push_back(outcome); });
    }
    void clear(const FocusPresentationReceipt& receipt, const std::string& profile = kSceneProfileA) {
        controller->applyFocusPresentationClear(authorization(profile), validate(), application(receipt),
                                                [this](FocusPresentationOutcome outcome) { outcomes.push_back(outcome); });
    }
    void structure(const WorkspaceOverlayContent& content, const std::string& profile = kSceneProfileA,
                   std::optional<std::pair<int, std::int64_t>> focused = std::nullopt, double duration = 0) {
        // The same profile goes into the authorization and the baseline, so the two agree unless a
        // test builds them itself.
        controller->showWorkspace(content, duration, authorization(profile), structural(sceneBaseline(profile, focused)), validate(),
                                  [this] { ++presented; });
    }
    void intent(const FocusVisualIntent& intent) {
        controller->applyFocusVisualIntent(intent, authorization(intent.profileID, false), validate(), intentApplication(intent));
    }
    // A regular application's window filling display 1.
    void coverDisplay() { windows = {DebugWindowSnapshot{0, 900, kOverlayRegularPID, "Player", "", 0, {0, 0, 1920, 1080}}}; }

    // Declaration order matters, since members are built in it: the log needs the runtime, system
    // log and health monitor, the gate needs the log, and the controller needs nearly all of them.
    // It is declared last and so is released first, while the rest still exist.
    DeterministicRuntime runtime;
    RecordingSystemLog systemLog;
    SessionHealthMonitor health;
    AppLog log;
    std::shared_ptr<FakeAppearanceSettingsStore> appearance = std::make_shared<FakeAppearanceSettingsStore>();
    FakeOverlayHosts hosts;
    std::shared_ptr<FocusPresentationApplicationGate> applicationGate;
    // Display 1's second rectangle is 30 shorter than its first (1050 against 1080), while display
    // 2's are equal, so only display 1 shows which one is used. coverDisplay() fills the full
    // 1080.
    std::vector<OverlayScreenDescriptor> screens = {{1, Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1050)},
                                                    {2, Rect(1920, 0, 1920, 1080), Rect(1920, 0, 1920, 1080)}};
    std::vector<DebugWindowSnapshot> windows;
    int windowListReads = 0;
    bool isValid = true;
    bool admits = true;
    bool claimGranted = true;
    double applySeconds = 0;
    // Whether a case opens the start-up buffer before delivering.
    bool launched = true;
    std::vector<FocusPresentationOutcome> outcomes;
    int presented = 0;
    std::shared_ptr<WorkAreaOverlayController> controller;
};

}  // namespace corvane::testing
