#pragma once

// The window a candidate attempt claimed: its exact identity when known,
// else its window-server address. Keys compare exactly; whether two keys
// name one window is a looser test, since one side may not know the
// process's launch date.

#include <variant>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

struct RestrictedCandidateClaimKey {
    std::variant<NativeWindowIdentity, WindowServerAddress> value;

    static RestrictedCandidateClaimKey native(const NativeWindowIdentity& identity) { return {identity}; }
    static RestrictedCandidateClaimKey address(const WindowServerAddress& address) { return {address}; }

    friend bool operator==(const RestrictedCandidateClaimKey&, const RestrictedCandidateClaimKey&) = default;

    // Native against native compares the whole identity; any pair with an
    // address compares the process id and window number only.
    static bool claimsRepresentSameWindow(const RestrictedCandidateClaimKey& left, const RestrictedCandidateClaimKey& right) {
        const auto* leftNative = std::get_if<NativeWindowIdentity>(&left.value);
        const auto* rightNative = std::get_if<NativeWindowIdentity>(&right.value);
        if (leftNative && rightNative) return *leftNative == *rightNative;
        return left.pid() == right.pid() && left.windowID() == right.windowID();
    }

    std::int32_t pid() const {
        if (const auto* native = std::get_if<NativeWindowIdentity>(&value)) return native->process.pid;
        return std::get<WindowServerAddress>(value).pid;
    }
    std::int64_t windowID() const {
        if (const auto* native = std::get_if<NativeWindowIdentity>(&value)) return native->windowID;
        return std::get<WindowServerAddress>(value).windowID;
    }
};

}  // namespace corvane
