#pragma once

// The retirement coordinator's written permission to remove one tracked
// window from the model. Declared here as its value record; the coordinator
// issues it and checks that it is still current before a commit.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CorvaneCore/identity/WindowRetirementSnapshotSignature.hpp"
#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

enum class WindowRetirementReason { processTerminated, destroyedAndCorroborated, stableAuthoritativeAbsence };

template <>
struct CaseNames<WindowRetirementReason> {
    static constexpr std::array<std::string_view, 3> names{"processTerminated", "destroyedAndCorroborated", "stableAuthoritativeAbsence"};
};

struct WindowRetirementAuthorization {
    Uuid id{};
    Uuid trackingID{};
    std::optional<NativeWindowIdentity> nativeIdentity{};
    std::optional<ProcessInstanceIdentity> processIdentity{};
    std::string profileID{};
    std::optional<std::int64_t> workAreaID{};
    std::uint64_t transitionGeneration = 0;
    std::uint64_t observationGeneration = 0;
    SharedWindowRetirementSnapshotSignature captureSignature{};
    WindowRetirementReason reason = WindowRetirementReason::processTerminated;
    double issuedAtUptime = 0;

    friend bool operator==(const WindowRetirementAuthorization&, const WindowRetirementAuthorization&) = default;
};

}  // namespace corvane
