#pragma once

// What an automatic candidate attempt asks the automatic capture for: the
// process to capture and, when the attempt's routing hint named its window
// exactly, that window. Only a valid request lets the capture narrow itself
// to the hinted window; anything else falls back to a capture of the whole
// Desktop.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "CorvaneCore/enrollment/WindowCandidateHint.hpp"
#include "CorvaneCore/identity/WindowCandidateRoutingHint.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

struct AutomaticCandidateCaptureRequest {
    std::int32_t pid = 0;
    std::optional<WindowServerAddress> hintedAddress{};
    std::optional<NativeWindowIdentity> hintedNativeIdentity{};
    std::optional<WindowCandidateRoutingEvidence> hintedEvidence{};

    AutomaticCandidateCaptureRequest() = default;
    // From the attempt's routing hint; the planner key only fills in an
    // address, which without the hint's process launch never makes the
    // request valid. An invalid hint gives an empty, invalid request.
    explicit AutomaticCandidateCaptureRequest(const WindowCandidateHint& hint);

    // A positive pid, and an address only together with the native identity
    // of the same window.
    bool isValid() const;

    friend bool operator==(const AutomaticCandidateCaptureRequest&, const AutomaticCandidateCaptureRequest&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::AutomaticCandidateCaptureRequest> {
    std::size_t operator()(const corvane::AutomaticCandidateCaptureRequest& request) const noexcept {
        std::size_t seed = std::hash<std::int32_t>{}(request.pid);
        const auto mix = [&seed](std::size_t value) { seed = seed * 1'000'003 ^ value; };
        mix(request.hintedAddress ? std::hash<corvane::WindowServerAddress>{}(*request.hintedAddress) : 0);
        mix(request.hintedNativeIdentity ? std::hash<corvane::NativeWindowIdentity>{}(*request.hintedNativeIdentity) : 0);
        mix(request.hintedEvidence ? static_cast<std::size_t>(*request.hintedEvidence) + 1 : 0);
        return seed;
    }
};
