#pragma once

// One tracked window as a capture saw it, handed to the retirement
// coordinator, and how healthy that capture was. Declared here as the value
// records its callers build.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/model/WindowLiveness.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

// How far a capture may be trusted to prove a window's absence: only a
// stable, signed capture counts toward retirement.
enum class WindowRetirementCaptureHealth { empty, unstable, partial, stableAuthoritative };

template <>
struct CaseNames<WindowRetirementCaptureHealth> {
    static constexpr std::array<std::string_view, 4> names{"empty", "unstable", "partial", "stableAuthoritative"};
};

struct WindowRetirementObservation {
    Uuid trackingID{};
    std::optional<NativeWindowIdentity> nativeIdentity{};
    std::optional<ProcessInstanceIdentity> processIdentity{};
    std::string profileID{};
    std::optional<std::int64_t> workAreaID{};
    WindowLiveness liveness = WindowLiveness::unknown;
    bool exactCGWindowIsPresent = false;
    bool freshWrapperIsPresent = false;
    bool targetProcessEvidenceIsPresent = false;

    friend bool operator==(const WindowRetirementObservation&, const WindowRetirementObservation&) = default;
};

}  // namespace corvane
