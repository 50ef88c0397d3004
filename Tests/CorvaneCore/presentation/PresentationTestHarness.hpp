#pragma once

// The presentation controller, the closure coordinator that issues its
// receipts and the presentation application gate, on a deterministic
// runtime with a log the tests read.

#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/presentation/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/presentation/PresentationStateBuilder.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {

inline const NativeWindowIdentity kPresentedWindow{{501, Date::fromSecondsSinceReferenceDate(10)}, 11};
inline const std::string kPresentedProfile = "display:any|space-uuid:AAAA";

struct PresentationHarness {
    explicit PresentationHarness(DeterministicRuntime& runtime)
        : runtime(runtime),
          log(runtime.clock(), systemLog, health),
          presentationGate(std::make_shared<FocusPresentationApplicationGate>(runtime, log)),
          coordinator(std::make_shared<FakeWindowClosureFocusCoordinator>(runtime, std::make_shared<WindowClosureExplicitEffectApplicationGate>(runtime, log),
                                                                          presentationGate, std::make_shared<SeededUuidGenerator>(5))),
          controller(std::make_shared<WorkspacePresentationController>()) {
        acceptFocus(kPresentedWindow);
    }

    std::vector<std::string> traces(std::string_view event) const { return traceEvents(systemLog, event); }

    // The coordinator's accepted focus becomes that window.
    void acceptFocus(const NativeWindowIdentity& identity) {
        coordinator->state().withLock([&](WindowClosureFocusCoordinator::State& state) {
            state.focusBaseline = WindowClosureFocusBaselineSnapshot{kPresentedProfile, {}, std::nullopt, identity, 1};
        });
    }
    DesktopPresentationAuthorization authorization() const {
        // Bound, as the layout manager hands it out.
        return DesktopPresentationAuthorization{kPresentedProfile, {}, DesktopPresentationScope::ActiveDesktop{}, nullptr}.bindingSupersessionValidation(
            [](const DesktopPresentationAuthorization&) { return true; }, *Uuid::fromString("44444444-4444-4444-8444-444444444444"));
    }
    // An accepted receipt for the window, consumed for application.
    FocusPresentationApplicationAuthorization consumedReceipt(const NativeWindowIdentity& identity = kPresentedWindow) {
        acceptFocus(identity);
        const auto receipt = coordinator->acceptedFocusPresentationReceipt(kPresentedProfile, {}, identity, 0);
        const auto consumed = coordinator->consumeFocusPresentationReceipt(*receipt, 0, nullptr, authorization(), std::nullopt);
        return *consumed.authorized();
    }
    FocusOverlayContent content() const {
        WorkspacePresentationSnapshot snapshot;
        snapshot.workAreas.push_back({1, Rect(0, 0, 100, 100), {}, 0, {}, WorkAreaRestorationState::none});
        return *FocusOverlayContent::make(*PresentationStateBuilder{}.workspaceContent(snapshot), 1, std::nullopt);
    }

    DeterministicRuntime& runtime;
    RecordingSystemLog systemLog;
    SessionHealthMonitor health;
    AppLog log;
    std::shared_ptr<FocusPresentationApplicationGate> presentationGate;
    std::shared_ptr<FakeWindowClosureFocusCoordinator> coordinator;
    std::shared_ptr<WorkspacePresentationController> controller;
};

}  // namespace corvane::testing
