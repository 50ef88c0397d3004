/*
 * Lets a test drive one auto-tile controller step by step and read back what it did. A test
 * changes the configuration and the scripted collaborators, calls started(), submits events made
 * by autoTileEvent(), and moves virtual time on with run(). The controller's effects then show in
 * the recorded log, the model and the coordinator, which the query methods and traceDetail() pick
 * apart. The runtime is shared by nearly every collaborator, so one seed and one clock govern them
 * together.
 */
#pragma once

// An auto-tile controller in virtual time over a scripted model, a scripted
// candidate coordinator, a recording event source and feedback, with the
// system log kept for its "[autotile] " lines and traces.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/autotile/AutoTileController.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/autotile/FakeAutoTileLayoutOperations.hpp"
#include "Support/autotile/RecordingAutoTileEventSource.hpp"
#include "Support/autotile/ScriptedRestrictedCandidateCoordinator.hpp"
#include "Support/presentation/RecordingFeedbackPresenter.hpp"
#include "Support/system/FakeApplications.hpp"

namespace corvane::testing {

// Without a window the event carries no routing hint at all, so a script that dereferences the
// hint needs events submitted with one.
inline ManagedWindowEvent autoTileEvent(ManagedWindowEventKind kind, std::int32_t pid, double uptime, std::optional<std::int64_t> window = std::nullopt,
                                        std::optional<std::int32_t> hintPID = std::nullopt) {
    ManagedWindowEvent event{kind, pid, uptime};
    if (window) {
        // The hint may name another process than the event: pid 40 with hintPID 41 gives an event
        // of 40 whose window belongs to 41.
        const std::int32_t owner = hintPID.value_or(pid);
        WindowCandidateRoutingHint hint;
        hint.pid = owner;
        // The fixed start date makes two events of the same pid name the same process instance.
        hint.process = ProcessInstanceIdentity{owner, Date{1000}};
        hint.address = WindowServerAddress{owner, *window};
        hint.evidence = WindowCandidateRoutingEvidence::axWindowNumber;
        event.routingHint = hint;
    }
    return event;
}

// The value of one detail of a trace line; "<absent>" without it.
inline std::string traceDetail(const std::string& line, const std::string& key) {
    // The leading space and the equals sign keep a key from matching part of another: "attempt"
    // finds " attempt=2" but not " attemptID=".
    const std::string marker = " " + key + "=";
    const auto start = line.find(marker);
    if (start == std::string::npos) return "<absent>";
    const auto valueStart = start + marker.size();
    // A quoted value may hold spaces and ends at its closing quote, while a bare one ends at the
    // next space or the end of the line: cause="a b" gives a b.
    if (line.compare(valueStart, 1, "\"") == 0) return line.substr(valueStart + 1, line.find('"', valueStart + 1) - valueStart - 1);
    const auto end = line.find(' ', valueStart);
    return line.substr(valueStart, end == std::string::npos ? std::string::npos : end - valueStart);
}

struct AutoTileWorld {
    explicit AutoTileWorld(std::uint64_t seed = testSeed()) : runtime(deterministicTestOptions(seed)) {}

    // Builds the controller; tests change the configuration first.
    AutoTileController& build() {
        // The callbacks below hold a plain pointer to this world, so it must stay in place for as
        // long as the controller may call them.
        controller = AutoTileController::make(
            AutoTileController::Collaborators{.runtime = runtime,
                                              .log = log,
                                              .layoutManager = model,
                                              .feedbackPresenter = feedback,
                                              .workspaceEventLoop = loop,
                                              .automaticCoordinator = coordinator,
                                              .monotonicClock = monotonicClock,
                                              .uuids = std::make_shared<RandomUuidGenerator>(),
                                              .makeEventSource = sources.factory(),
                                              .workspaceNotifications = centers.workspace,
                                              .defaultNotifications = centers.defaultCenter,
                                              .isLauncherProcess = [this](const ProcessInstanceIdentity& process) { return process.pid == launcherPID; },
                                              .clearLauncherPanelHints = [this] { ++launcherPanelClears; },
                                              .showsWindowTitles = [this] { return showsWindowTitles; }},
            configuration);
        return *controller;
    }
    AutoTileController& started() {
        // A test that already called build() keeps its controller; a second call starts the same
        // one again.
        if (!controller) build();
        controller->start();
        return *controller;
    }

    // The focused window the fast path anchors an activation of `pid` to.
    void anchorFastPath(ProcessID pid, std::int64_t windowID) {
        ManagedWindow::Init anchor;
        anchor.pid = pid;
        anchor.windowID = windowID;
        // Each call makes a new tracking ID, so anchoring the same window twice yields two
        // distinct anchors.
        anchor.trackingID = RandomUuidGenerator{}.makeUuid();
        model->fastAnchor = std::make_shared<ManagedWindow>(anchor);
    }

    // Drops the runtime's verdict; a test that must detect a deadlock calls runUntilIdle() itself,
    // as finish() of the interleaving tests does. Zero seconds runs what is already due.
    void run(double seconds) { runtime.runUntilIdle(seconds); }
    // Needs build() or started() first, since the controller is null until then.
    void submit(const ManagedWindowEvent& event) { controller->submitManagedWindowEvent(event); }

    // The human "[autotile] " lines, in order.
    std::vector<std::string> autoTileLines() const {
        std::vector<std::string> lines;
        for (const std::string& message : systemLog.messages("autotile")) {
            if (message.starts_with("[autotile] ")) lines.push_back(message);
        }
        return lines;
    }
    // The trace lines of one event, in order.
    std::vector<std::string> traces(const std::string& event) const {
        std::vector<std::string> lines;
        for (const std::string& line : systemLog.traceLines()) {
            // The space after the name, or the end of the line, demands a whole match: asking for
            // "autotile.candidate.observer" does not return
            // "autotile.candidate.observer-not-ready".
            if (line.find(" event=" + event + " ") != std::string::npos || line.ends_with(" event=" + event)) lines.push_back(line);
        }
        return lines;
    }
    // Uptimes of the updates of ticks of this kind.
    std::vector<double> updateTimes(WorkspaceEventKind kind) const {
        std::vector<double> times;
        for (std::size_t index = 0; index < model->updates.size(); ++index) {
            // The model's two lists run in parallel: the uptime at an index belongs to the update
            // at that index.
            if (model->updates[index].kind == kind) times.push_back(model->updateUptimes[index]);
        }
        return times;
    }

    // Declared first because the members below are initialized from it in declaration order and
    // destroyed before it.
    DeterministicRuntime runtime;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    std::shared_ptr<FakeAutoTileLayoutOperations> model = std::make_shared<FakeAutoTileLayoutOperations>(runtime);
    std::shared_ptr<RecordingFeedbackPresenter> feedback = std::make_shared<RecordingFeedbackPresenter>();
    std::shared_ptr<WorkspaceEventLoop> loop = std::make_shared<WorkspaceEventLoop>(runtime);
    std::shared_ptr<ScriptedRestrictedCandidateCoordinator> coordinator = std::make_shared<ScriptedRestrictedCandidateCoordinator>(runtime, log);
    RecordingAutoTileEventSources sources;
    // Looked up whenever the controller asks, so a test may change it after build().
    std::int32_t launcherPID = 90;
    int launcherPanelClears = 0;
    // Whether the palette or Find Window is open.
    bool showsWindowTitles = true;
    AutoTileController::Configuration configuration{};
    std::shared_ptr<const AutomaticMonotonicClock> monotonicClock = std::make_shared<SystemAutomaticMonotonicClock>(runtime.clock());
    // Declared last, so this reference is released before the collaborators above are destroyed.
    std::shared_ptr<AutoTileController> controller;
};

}  // namespace corvane::testing
