/*
 * Turns compact window specs into the observations, capture signatures and strings that retirement
 * tests compare. ObservedWindow values go through observation() into the coordinator, and the
 * dispositions it answers are flattened by describe() so that a test can compare plain text.
 * RetirementWorld keeps the structured results of the latest call in `last`, from which
 * authorizationOf() can take an authorization. Time moves only when a test passes a new `at` to
 * observe(), because the coordinator reads its uptime through a callback on the world's own field.
 */
#pragma once

// A retirement coordinator on virtual uptime with its traces recorded, and
// small builders for the windows, captures and signatures the tests show it.

#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

#include <cstdio>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::testing {

// The number fills the last group in decimal, padded to twelve digits, so 11 ends in 000000000011.
// The largest 32-bit value has ten digits, so the text is always 36 characters and the buffer has
// room for the terminator.
inline Uuid retirementTrackingID(std::uint32_t number) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012u", number);
    return *Uuid::fromString(text);
}

inline const ProcessInstanceIdentity kEditorProcess{700, Date::fromSecondsSince1970(1'700'000'000.0)};
inline const ProcessInstanceIdentity kViewerProcess{800, Date::fromSecondsSince1970(1'700'000'100.0)};

inline NativeWindowIdentity windowIdentity(std::int64_t number, const ProcessInstanceIdentity& process = kEditorProcess) {
    return {process, number};
}

// The defaults describe a window that has turned invalid and that the capture doesn't list, while
// its process still shows evidence. A test then sets just the fields its case depends on.
struct ObservedWindow {
    std::uint32_t number = 11;  // tracking id number and window number
    WindowLiveness liveness = WindowLiveness::invalid;
    ProcessInstanceIdentity process = kEditorProcess;
    std::string profileID = "A";
    std::optional<std::int64_t> workAreaID = 1;
    bool listed = false;
    bool fresh = false;
    bool processEvidence = true;
    // When false, the observation carries no native identity at all and identityProcess has no
    // effect.
    bool hasIdentity = true;
    // The process the window's identity names, when not `process`.
    std::optional<ProcessInstanceIdentity> identityProcess{};
};

// With identityProcess set, nativeIdentity names that process while processIdentity still names
// `process`, which gives a test an observation whose two identities disagree. The one number feeds
// both the tracking id and the window number.
inline WindowRetirementObservation observation(const ObservedWindow& window) {
    return {
        .trackingID = retirementTrackingID(window.number),
        .nativeIdentity =
            window.hasIdentity ? std::optional(windowIdentity(window.number, window.identityProcess.value_or(window.process))) : std::nullopt,
        .processIdentity = window.process,
        .profileID = window.profileID,
        .workAreaID = window.workAreaID,
        .liveness = window.liveness,
        .exactCGWindowIsPresent = window.listed,
        .freshWrapperIsPresent = window.fresh,
        .targetProcessEvidenceIsPresent = window.processEvidence,
    };
}

// One window-server row: owner, number, layer, height.
struct Row {
    // Matches the pid of kEditorProcess, so a row that names no owner belongs to the editor.
    std::int64_t pid = 700;
    std::int64_t number = 12;
    std::int64_t layer = 0;
    std::int64_t height = 300;
};

// The position in the list becomes the snapshot's order, so swapping two specs changes the result.
// The first bounds value is ten times the window number: windows 12 and 21 get 120 and 210, and so
// differ in bounds as well as in number.
inline std::vector<DebugWindowSnapshot> rows(const std::vector<Row>& specs) {
    std::vector<DebugWindowSnapshot> snapshots;
    std::int64_t order = 0;
    for (const auto& spec : specs) {
        snapshots.push_back({.order = order++,
                             .windowID = spec.number,
                             .ownerPID = spec.pid,
                             .ownerName = "",
                             .name = "",
                             .layer = spec.layer,
                             .bounds = {10 * spec.number, 20, 400, spec.height}});
    }
    return snapshots;
}

// The result is dereferenced without a check, so the specs must be ones that fromSnapshots() can
// build a signature from.
inline WindowRetirementSnapshotSignature signature(const std::vector<Row>& specs) {
    return *WindowRetirementSnapshotSignature::fromSnapshots(rows(specs));
}

// "authorized(destroyedAndCorroborated)", "awaiting(first-absence-sample)", ...
inline std::string describe(const WindowRetirementObservationDisposition& disposition) {
    using D = WindowRetirementObservationDisposition;
    // An alternative added to the disposition needs its own branch here, since the lambda has no
    // fallback return.
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, D::Authorized>) return "authorized(" + std::string(caseName(value.authorization.reason)) + ")";
            if constexpr (std::is_same_v<T, D::AwaitingCorroboration>) return "awaiting(" + std::string(caseName(value.reason)) + ")";
            if constexpr (std::is_same_v<T, D::Recovered>) return "recovered(" + std::string(caseName(value.reason)) + ")";
            if constexpr (std::is_same_v<T, D::Invalidated>) return "invalidated(" + std::string(caseName(value.reason)) + ")";
        },
        disposition.value);
}

inline std::optional<WindowRetirementAuthorization> authorizationOf(const WindowRetirementObservationDisposition& disposition) {
    if (const auto* authorized = std::get_if<WindowRetirementObservationDisposition::Authorized>(&disposition.value)) return authorized->authorization;
    return std::nullopt;
}

// Members are built from top to bottom and destroyed in reverse. The log has to stay below the
// clock, system log and health monitor it is given, and the coordinator below the runtime, the log
// and the uptime its callback reads.
struct RetirementWorld {
    explicit RetirementWorld(double start = 100) : uptime(start) {}

    // Observes one capture at `at` and answers the descriptions.
    std::vector<std::string> observe(std::vector<ObservedWindow> windows, double at,
                                     std::optional<WindowRetirementSnapshotSignature> capture = std::nullopt,
                                     WindowRetirementCaptureHealth health = WindowRetirementCaptureHealth::stableAuthoritative) {
        // Set before the call, so the uptime callback and the `at` argument agree while the
        // coordinator works.
        uptime = at;
        std::vector<WindowRetirementObservation> observations;
        for (const auto& window : windows) observations.push_back(observation(window));
        last = coordinator.observe(observations, health, capture, WorkspaceEventKind::timer, at);
        std::vector<std::string> described;
        for (const auto& disposition : last) described.push_back(describe(disposition));
        return described;
    }
    std::string observeOne(const ObservedWindow& window, double at, std::optional<WindowRetirementSnapshotSignature> capture = std::nullopt,
                           WindowRetirementCaptureHealth health = WindowRetirementCaptureHealth::stableAuthoritative) {
        return observe({window}, at, std::move(capture), health).front();
    }

    // Here `at` reaches the coordinator only as an argument. The uptime field keeps the value from
    // the last observe(), or the start value if there was none.
    bool destroyed(std::int64_t number, double at, WindowDestructionEvidence evidence = WindowDestructionEvidence::accessibilityNotification,
                   std::optional<double> grace = std::nullopt, const ProcessInstanceIdentity& process = kEditorProcess) {
        return coordinator.recordAXDestruction(windowIdentity(number, process), "windowDestroyed", at, grace, evidence);
    }

    std::vector<std::string> traces(std::string_view event = {}) const { return traceEvents(systemLog, event); }

    DeterministicRuntime runtime{deterministicTestOptions()};
    double uptime;
    TestClock clock{0};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{clock, systemLog, sessionHealth};
    // The callback captures `this`, so it follows each later change of uptime but is tied to this
    // world's address. The fixed seed makes the generated ids repeat from run to run.
    WindowRetirementCoordinator coordinator{runtime, log, {}, [this] { return uptime; }, std::make_shared<SeededUuidGenerator>(29)};
    std::vector<WindowRetirementObservationDisposition> last;
};

// The capture most tests use: the editor keeps window 12, the viewer shows 21.
inline WindowRetirementSnapshotSignature editorCapture() { return signature({{700, 12}, {800, 21}}); }

}  // namespace corvane::testing
