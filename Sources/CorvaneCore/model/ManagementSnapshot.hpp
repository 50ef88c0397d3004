#pragma once

// What the menu bar and the command palette show of management: the pauses,
// whether management is in effect, and if not, a code and a text that say
// why; and the active Desktop's own policy.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"

namespace corvane {

enum class ManagementWithheldCode {
    userPaused,
    accessibilityPermissionRequired,
    safetyPause,
    activeDesktopUnmanaged,
    desktopResumePending,
    stableIdentityUnavailable,
    shuttingDown,
};

// "user_paused", "accessibility_permission_required", ...: the encoded form.
std::string_view rawValue(ManagementWithheldCode code);
std::optional<ManagementWithheldCode> managementWithheldCodeFromRawValue(std::string_view text);

struct ManagementWithheldState {
    bool effective = false;
    std::optional<ManagementWithheldCode> code;
    std::optional<std::string> reason;

    friend bool operator==(const ManagementWithheldState&, const ManagementWithheldState&) = default;
};

// The code and text for an availability; a safety pause of the
// "accessibility" source among `pauses` names the missing permission.
ManagementWithheldState withheldState(const EffectiveManagementAvailability& availability, const std::vector<SafetyPauseSnapshot>& pauses);

struct ManagementSnapshot {
    bool userPaused = false;
    bool safetyPaused = false;
    bool paused = false;
    bool effective = false;
    std::optional<ManagementWithheldCode> withheldCode{};
    std::optional<std::string> withheldReason{};

    friend bool operator==(const ManagementSnapshot&, const ManagementSnapshot&) = default;

    nlohmann::json toJSON() const;
    static ManagementSnapshot fromJSON(const JSONValueReader& reader);
};

struct DesktopManagementSnapshot {
    std::int64_t desktopIndex = 0;
    std::string displayIdentifier{};
    // The Desktop's management key; absent when it has none.
    std::optional<std::string> nativeSpaceID{};
    std::optional<DesktopManagementMode> mode{};

    friend bool operator==(const DesktopManagementSnapshot&, const DesktopManagementSnapshot&) = default;

    nlohmann::json toJSON() const;
    static DesktopManagementSnapshot fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane
