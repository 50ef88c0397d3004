#pragma once

// Whether the system manages a Desktop, the keys that policy is stored
// under, and the lease through which an operation proves that the policy of
// its Desktop did not change while it ran.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

enum class DesktopManagementMode { managed, unmanaged };

// "managed" and "unmanaged": the form in the file, the settings archive and
// the snapshots.
std::string_view rawValue(DesktopManagementMode mode);
std::optional<DesktopManagementMode> desktopManagementModeFromRawValue(std::string_view text);

struct DesktopManagementLease {
    // The management store's generation when the lease was taken.
    std::uint64_t generation = 0;
    // The management key of the Desktop the lease is for.
    std::string nativeSpaceID;

    friend bool operator==(const DesktopManagementLease&, const DesktopManagementLease&) = default;
};

struct DesktopManagementNativeSpaceID {
    // A management key names a Space by its UUID behind a non-empty display
    // part: "display:" + display + "|space-uuid:" + UUID (no "|" in the
    // UUID part). A key by Space number ("space-id:") never qualifies,
    // because Space numbers are reused across reboots.
    static bool isValid(std::string_view key);
};

}  // namespace corvane
