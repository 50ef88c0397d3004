#pragma once

// What the auto-tile controller asks of the logical launch handoff as the
// window events of a launch arrive: the launch context of a window created
// directly, the creation observed for a launch still to see its window,
// the staged candidate and its authorisation as target and as the focused
// window, whether a handoff is pending, the one authorised candidate and
// the handoff applied to it. The layout manager's launch adapters
// (LayoutManagerLogicalLaunchHandoff) answer it.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/autotile/LogicalLaunchHandoffCompletion.hpp"
#include "CorvaneCore/autotile/WorkAreaLaunchCandidateEvidence.hpp"
#include "CorvaneCore/events/WorkAreaLaunchEventContext.hpp"

namespace corvane {

struct ManagedWindowEvent;
struct RestrictedWindowCandidate;

class LogicalLaunchWindowEvents {
public:
    virtual ~LogicalLaunchWindowEvents() = default;

    // Window events.
    virtual std::optional<WorkAreaLaunchEventContext> captureDirectWindowCreationContext(const ManagedWindowEvent& event) = 0;
    virtual bool retainLogicalWorkAreaLaunchCreationObservation(const ManagedWindowEvent& event) = 0;
    virtual bool authorizeStagedLogicalWorkAreaLaunchCandidateFocus(const ManagedWindowEvent& event) = 0;
    virtual std::optional<WorkAreaLaunchCandidateEvidence> stageLogicalWorkAreaLaunchCandidateIfNeeded(const RestrictedWindowCandidate& candidate,
                                                                                                     const ManagedWindowEvent& event) = 0;
    virtual bool authorizeStagedLogicalWorkAreaLaunchCandidateTarget(const WorkAreaLaunchCandidateEvidence& evidence) = 0;
    virtual bool hasPendingLogicalWorkAreaLaunchHandoff(const std::optional<std::string>& targetBundleIdentifier,
                                                        const std::optional<std::int32_t>& targetProcessIdentifier) = 0;
    virtual std::optional<WorkAreaLaunchCandidateEvidence> uniqueAuthorizedLaunchCandidate() = 0;
    virtual std::optional<LogicalLaunchHandoffCompletion> applyLogicalLaunchHandoffWithCompletion(const WorkAreaLaunchCandidateEvidence& candidate) = 0;
    // On the model queue: the candidate still sits where its enrollment put it.
    virtual bool logicalLaunchNormalEnrollmentIsCurrent(const WorkAreaLaunchCandidateEvidence& evidence) const = 0;
};

}  // namespace corvane
