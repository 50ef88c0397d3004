#pragma once

// The layout manager's world with the real focus executor: activation
// notices reach the Accessibility controller from the main thread as at
// start-up, and a WorkArea focus runs on the model queue while the main
// thread delivers them.

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/focus/WorkspaceFocusExecutor.hpp"
#include "CorvaneCore/layout/FocusModelTestWorld.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"

namespace corvane::testing {

// Halves on the simulated desktop: WorkArea 1 holds "Mail - Inbox", which
// the system and the model focus; WorkArea 2 holds "Editor - Draft" at a
// frame of its own. Transition 1 is current, owned by an automatic update;
// the real executor runs with the production deadlines in virtual time.
struct WorkAreaFocusWorld : FocusModelWorld {
    explicit WorkAreaFocusWorld(std::uint64_t seed = 0) : FocusModelWorld({}, seed) {
        // Activation notices reach the controller as at start-up.
        world().setNotificationCenters(notices, nullptr);
        notices->addObserver(std::string(workspace_notification::kApplicationDidActivate), [this](const Notification& note) {
            const auto found = note.userInfo.find(workspace_notification::kApplicationKey);
            if (found == note.userInfo.end()) return;
            const auto* application = std::get_if<std::shared_ptr<RunningApplication>>(&found->second);
            if (application == nullptr || !*application) return;
            std::optional<Date> launchDate;
            if (const auto seconds = (*application)->launchDate()) launchDate = Date::fromSecondsSince1970(*seconds);
            windows.observeApplicationActivation((*application)->processIdentifier(), launchDate);
        });
        inbox = open("Mail", "Inbox", Rect(50, 50, 300, 200));
        draft = open("Editor", "Draft", Rect(100, 100, 400, 300));
        stack(1, {inbox});
        stack(2, {draft});
        profile->setInitialized(true);
        profile->setFocusedWorkAreaID(1);
        profile->setFocusedWindowTrackingID(inbox->trackingID());
        world().focusWindow(windowNumbers.at("Inbox"));
        transition = makeFocusTransitionCurrent(1);
        owner = FocusTransitionOwnerMode::automatic({*operations.automaticOperationLease(), closure.knownIntentRevision()});
        focusExecutor->setStructuralPublication(
            [this](const DesktopProfile& desktop, const LayoutManager::Snapshots&, FocusTransitionID) { structural.push_back(desktop.nativeSpaceID()); });
        systemLog.clear();
    }

    // A focus transition of that cause, begun now and current.
    FocusTransitionID beginTransition(FocusTransitionCause cause) {
        return model->modelFocusTransitions().beginFocusTransition(cause, std::nullopt, std::nullopt, std::nullopt).id;
    }
    // What an automatic update owns a transition as, under the lease and intent revision of now.
    FocusTransitionOwnerMode automaticOwner() {
        return FocusTransitionOwnerMode::automatic({*operations.automaticOperationLease(), closure.knownIntentRevision()});
    }

    // On the model queue while the main thread delivers the system's
    // notices; an error is thrown again here.
    template <class Result>
    Result onModelQueueWhileMainRuns(const std::function<Result()>& work) {
        StateLocked<std::optional<std::pair<Result, std::exception_ptr>>> outcome{std::nullopt, "work-area-focus-outcome"};
        focusRuntime->queue()->async([&] {
            std::pair<Result, std::exception_ptr> finished;
            try {
                finished.first = work();
            } catch (...) {
                finished.second = std::current_exception();
            }
            outcome.withLock([&](auto& stored) { stored = std::move(finished); });
        });
        runtime.runMainLoopUntil([&] { return outcome.snapshot().has_value(); }, 5);
        auto finished = *outcome.snapshot();
        if (finished.second) std::rethrow_exception(finished.second);
        return finished.first;
    }
    WorkspaceFocusExecutionResult focusActive(std::int64_t workAreaID, WindowFocusRestoration restoration = WindowFocusRestoration::onApplicationActivation) {
        return onModelQueueWhileMainRuns<WorkspaceFocusExecutionResult>(
            [&] { return focusExecutor->focusActive(workAreaID, profile, transition, restoration, owner, *model); });
    }
    // The error's text, "" when it succeeded.
    std::string failureOf(std::int64_t workAreaID) {
        try {
            focusActive(workAreaID);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
    void configureEditor(const std::function<void(SimApplication&)>& change) { world().configureApplication(desktop.pid("Editor"), change); }
    std::optional<WindowNumber> systemFocus() const {
        const auto front = world().frontmostPID();
        return front ? world().focusedWindow(*front) : std::nullopt;
    }

    std::shared_ptr<SimNotificationCenter> notices = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::shared_ptr<WorkspaceFocusExecutor> focusExecutor = std::make_shared<WorkspaceFocusExecutor>(
        std::vector<double>{0.0, 0.016, 0.05}, [this](double seconds) { runtime.sleep(seconds); }, [this] { return runtime.uptime(); }, windows);
    std::shared_ptr<ManagedWindow> inbox;
    std::shared_ptr<ManagedWindow> draft;
    FocusTransitionID transition{};
    FocusTransitionOwnerMode owner = FocusTransitionOwnerMode::ordinaryObservation();
    std::vector<std::string> structural;
};

}  // namespace corvane::testing
