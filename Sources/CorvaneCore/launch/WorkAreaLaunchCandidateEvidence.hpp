#pragma once

// A just-committed window staged with the launch arbiter as the candidate of
// a launch session: which session, the destination revision it was staged
// for, when its creation was observed, the enrollment key (process id and
// window-server window id), where enrollment put it and when it was staged.
// Two evidences are the same candidate only when equal in every field.
// The event kind, routing hint and commit classification join the record
// with candidate staging.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkAreaLaunchCandidateEvidence {
    Uuid sessionID{};
    Uuid destinationRevision{};
    double eventObservedAtUptime = 0;
    std::int32_t pid = 0;
    std::optional<std::int64_t> windowID{};
    // Staged candidates older than the candidate age limit are dropped.
    double stagedAtUptime = 0;
    Uuid trackingID{};
    std::string enrollmentNativeSpaceID{};
    std::int64_t enrollmentWorkAreaID = 0;
    NativeWindowIdentity nativeIdentity{};
    std::string bundleIdentifier{};
    std::int32_t processIdentifier = 0;
    bool wasFocusedAtCommit = false;

    friend bool operator==(const WorkAreaLaunchCandidateEvidence&, const WorkAreaLaunchCandidateEvidence&) = default;
};

}  // namespace corvane
