#pragma once

// A just-committed window staged with the launch arbiter as the candidate of
// a launch session: which session, the destination revision it was staged
// for, the window event that led to its enrollment (time, kind and how it
// named the window), the enrollment key (process id and window-server
// window id), where enrollment put it, the kind of commit and when it was
// staged. Two evidences are the same candidate only when equal in every
// field.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/identity/WindowCandidateRoutingHint.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkAreaLaunchCandidateEvidence {
    // The session, or the reservation while the launch is not yet proven.
    Uuid sessionID{};
    Uuid destinationRevision{};
    double eventObservedAtUptime = 0;
    AutomaticWindowKey key{};
    // Staged candidates older than the candidate age limit are dropped.
    double stagedAtUptime = 0;
    Uuid trackingID{};
    std::string enrollmentNativeSpaceID{};
    std::int64_t enrollmentWorkAreaID = 0;
    NativeWindowIdentity nativeIdentity{};
    std::string bundleIdentifier{};
    std::int32_t processIdentifier = 0;
    bool wasFocusedAtCommit = false;
    ManagedWindowEventKind eventKind = ManagedWindowEventKind::windowCreated;
    std::optional<WindowCandidateRoutingHint> routingHint{};
    // Only a new ownership counts as a newly created window.
    RestrictedCandidateCommitClassification classification = RestrictedCandidateCommitClassification::unknown;

    friend bool operator==(const WorkAreaLaunchCandidateEvidence&, const WorkAreaLaunchCandidateEvidence&) = default;
};

}  // namespace corvane
