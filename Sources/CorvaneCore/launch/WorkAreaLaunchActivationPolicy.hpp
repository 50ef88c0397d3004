#pragma once

// What activation routing does with one application activation while a
// launch may still own it, as the arbiter's activation policy decides: the
// route action (throw it away as the system's own echo, keep it from
// generic handling, withhold it until the owning launch's key is resolved,
// or handle it generically) and whether directional intent (with the launch
// destination) is cleared or the launch's authority preserved. Reason texts
// are their case names.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "CorvaneCore/layout/LaunchAuthorityKey.hpp"
#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

enum class DiscardReason { recentlyCompleted, expectedInternalActivation, launcherSourceFallback, exactWindowClickReconciled, windowClosureFallback,
                           emptyPanelFallback, layerSwitchFallback };

template <>
struct CaseNames<DiscardReason> {
    static constexpr std::array<std::string_view, 7> names{"recentlyCompleted",         "expectedInternalActivation", "launcherSourceFallback",
                                                           "exactWindowClickReconciled", "windowClosureFallback",      "emptyPanelFallback",
                                                           "layerSwitchFallback"};
};

inline std::string_view rawValue(DiscardReason reason) { return caseName(reason); }
inline std::optional<DiscardReason> discardReasonFromRawValue(std::string_view text) { return caseNamed<DiscardReason>(text); }

struct RouteAction {
    struct Discard {
        DiscardReason reason;
        friend bool operator==(const Discard&, const Discard&) = default;
    };
    struct Suppress {
        DiscardReason reason;
        friend bool operator==(const Suppress&, const Suppress&) = default;
    };
    struct Withhold {
        LaunchAuthorityKey key;
        friend bool operator==(const Withhold&, const Withhold&) = default;
    };
    struct HandleGenerically {
        friend bool operator==(const HandleGenerically&, const HandleGenerically&) = default;
    };

    std::variant<Discard, Suppress, Withhold, HandleGenerically> value;

    static RouteAction discard(DiscardReason reason) { return {Discard{reason}}; }
    static RouteAction suppress(DiscardReason reason) { return {Suppress{reason}}; }
    static RouteAction withhold(LaunchAuthorityKey key) { return {Withhold{std::move(key)}}; }
    static RouteAction handleGenerically() { return {HandleGenerically{}}; }

    friend bool operator==(const RouteAction&, const RouteAction&) = default;
};

struct DirectionalStateAction {
    // Clear directional intent, the launch destination included, only while
    // the destination revision and the directional generation are still these.
    struct ClearAll {
        std::optional<Uuid> expectedDestinationRevision;
        std::uint64_t expectedDirectionalGeneration = 0;
        friend bool operator==(const ClearAll&, const ClearAll&) = default;
    };
    struct PreserveLaunchAuthority {
        friend bool operator==(const PreserveLaunchAuthority&, const PreserveLaunchAuthority&) = default;
    };

    std::variant<ClearAll, PreserveLaunchAuthority> value;

    static DirectionalStateAction clearAll(std::optional<Uuid> expectedDestinationRevision, std::uint64_t expectedDirectionalGeneration) {
        return {ClearAll{expectedDestinationRevision, expectedDirectionalGeneration}};
    }
    static DirectionalStateAction preserveLaunchAuthority() { return {PreserveLaunchAuthority{}}; }

    friend bool operator==(const DirectionalStateAction&, const DirectionalStateAction&) = default;
};

struct WorkAreaLaunchActivationPolicy {
    RouteAction routeAction = RouteAction::handleGenerically();
    DirectionalStateAction directionalStateAction = DirectionalStateAction::preserveLaunchAuthority();

    friend bool operator==(const WorkAreaLaunchActivationPolicy&, const WorkAreaLaunchActivationPolicy&) = default;
};

}  // namespace corvane
