#pragma once

// What the window event source reports: one typed event about an
// application or one of its windows, observed at a moment of system uptime.
// Many subsystems consume these events (auto-tile, retirement, closure
// focus, launch arbitration, full-screen return), so the record and its JSON
// form are shared.

#include "CorvaneCore/events/WindowDestructionEvidence.hpp"
#include "CorvaneCore/events/WorkAreaLaunchEventContext.hpp"
#include "CorvaneCore/identity/WindowCandidateRoutingHint.hpp"
#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace corvane {

enum class ManagedWindowEventKind {
    applicationLaunched,
    applicationTerminated,
    applicationActivated,
    windowCreated,
    focusedWindowChanged,
    windowMoved,
    windowResized,
    // Made by the auto-tile controller once a manual move or resize settles.
    manualFrameSettled,
    windowDestroyed,
    windowVisibilityChanged,
    // Made by the auto-tile controller when a window arrives from another Desktop.
    spaceTransferDiscovered,
};

template <>
struct CaseNames<ManagedWindowEventKind> {
    static constexpr std::array<std::string_view, 11> names{
        "applicationLaunched", "applicationTerminated", "applicationActivated",    "windowCreated",
        "focusedWindowChanged", "windowMoved",          "windowResized",           "manualFrameSettled",
        "windowDestroyed",     "windowVisibilityChanged", "spaceTransferDiscovered"};
};

struct ManagedWindowEvent {
    ManagedWindowEventKind kind = ManagedWindowEventKind::windowCreated;
    std::int32_t pid = 0;
    // Seconds of system uptime: a callback's arrival, or the publishing time
    // where the path gives none.
    double observedAtUptime = 0;
    // Filled by the auto-tile controller; the event source leaves it empty.
    std::optional<WorkAreaLaunchEventContext> launchContext{};
    // Only a valid hint of this event's pid is ever carried.
    std::optional<WindowCandidateRoutingHint> routingHint{};
    std::optional<WindowDestructionEvidence> destructionEvidence{};
    // Whether the created or newly focused window read as a standard window
    // when its callback was resolved; absent when it was not read.
    std::optional<bool> standardWindowAtCreation{};
    // A windowVisibilityChanged event that tells of a new title, not of a
    // window miniaturised or brought back.
    bool titleChanged = false;

    friend bool operator==(const ManagedWindowEvent&, const ManagedWindowEvent&) = default;

    // A focus change that names the process instance of a valid hint of
    // this event's pid.
    bool hasProcessBoundFocusedWindowEvidence() const;

    // "kind", "pid" and "observedAtUptime" always; the optional fields only
    // when present, "titleChanged" only when true.
    nlohmann::json toJSON() const;
    static ManagedWindowEvent fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane
