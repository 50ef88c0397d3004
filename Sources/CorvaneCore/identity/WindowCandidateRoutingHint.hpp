#pragma once

// Which window an event refers to, and how sure that is. Accessibility
// callbacks produce routing hints; candidate scheduling coalesces its
// attempts by a hint's scope key, and the automatic capture narrows itself
// to the hinted window when the hint names one exactly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/identity/WindowCandidateScopeKey.hpp"
#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

// How the window number of a hint was learned. The Accessibility resolver
// produces the first three; a pointer hit test and the discovery of a window
// that came from another Desktop produce the other two.
enum class WindowCandidateRoutingEvidence { pidOnly, axWindowNumber, axPrivateDirect, pointingHitTest, spaceTransferDiscovery };

template <>
struct CaseNames<WindowCandidateRoutingEvidence> {
    static constexpr std::array<std::string_view, 5> names{"pidOnly", "axWindowNumber", "axPrivateDirect", "pointingHitTest",
                                                           "spaceTransferDiscovery"};
};

struct WindowCandidateRoutingHint {
    std::int32_t pid = 0;
    std::optional<ProcessInstanceIdentity> process{};
    std::optional<WindowServerAddress> address{};
    WindowCandidateRoutingEvidence evidence = WindowCandidateRoutingEvidence::pidOnly;
    // The Desktop layer of the window, when the producer knows it.
    std::optional<Uuid> layerID{};

    // A positive pid that every part agrees with; an address only together
    // with the process launch it belongs to; and a window-number evidence
    // only with the address it found.
    bool isValid() const;
    // The exact window, for a valid hint that names both its process launch
    // and its window.
    std::optional<NativeWindowIdentity> nativeIdentity() const;
    // The most specific key the hint supports; none for an invalid hint.
    std::optional<WindowCandidateScopeKey> scopeKey() const;

    friend bool operator==(const WindowCandidateRoutingHint&, const WindowCandidateRoutingHint&) = default;

    // "pid" and "evidence" are always written; "process", "address" and
    // "layerID" only when present.
    nlohmann::json toJSON() const;
    static WindowCandidateRoutingHint fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane

template <>
struct std::hash<corvane::WindowCandidateRoutingHint> {
    std::size_t operator()(const corvane::WindowCandidateRoutingHint& hint) const noexcept {
        std::size_t seed = std::hash<std::int32_t>{}(hint.pid);
        const auto mix = [&seed](std::size_t value) { seed = seed * 1'000'003 ^ value; };
        mix(hint.process ? std::hash<corvane::ProcessInstanceIdentity>{}(*hint.process) : 0);
        mix(hint.address ? std::hash<corvane::WindowServerAddress>{}(*hint.address) : 0);
        mix(static_cast<std::size_t>(hint.evidence));
        mix(hint.layerID ? std::hash<corvane::Uuid>{}(*hint.layerID) : 0);
        return seed;
    }
};
