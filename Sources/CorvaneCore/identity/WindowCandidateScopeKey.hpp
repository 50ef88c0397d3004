/*
 * Holds a key as one of four kinds and gives it equality and a hash, so that it can serve in
 * unordered containers. A factory function wraps the value in its kind, and both comparison and
 * hash take the kind into account along with the value.
 */
#pragma once

// What one candidate attempt concerns: an exact window of a process launch,
// a window-server address, a process launch, or only a process id. Attempts
// with equal keys are coalesced. Header-only so that the producers of keys
// need not link the candidate scheduling.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <variant>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"

namespace corvane {

struct WindowCandidateScopeKey {
    struct Native {
        NativeWindowIdentity identity{};
        friend bool operator==(const Native&, const Native&) = default;
    };
    struct Address {
        WindowServerAddress address{};
        friend bool operator==(const Address&, const Address&) = default;
    };
    struct Process {
        ProcessInstanceIdentity process{};
        friend bool operator==(const Process&, const Process&) = default;
    };
    struct PID {
        std::int32_t pid = 0;
        friend bool operator==(const PID&, const PID&) = default;
    };
    using Case = std::variant<Native, Address, Process, PID>;

    Case value;

    static WindowCandidateScopeKey native(const NativeWindowIdentity& identity) { return {Native{identity}}; }
    static WindowCandidateScopeKey address(const WindowServerAddress& address) { return {Address{address}}; }
    static WindowCandidateScopeKey process(const ProcessInstanceIdentity& process) { return {Process{process}}; }
    static WindowCandidateScopeKey pid(std::int32_t pid) { return {PID{pid}}; }

    // Variants compare the active kind before the value, so a Process key and a PID key for the
    // same pid are different keys and do not coalesce.
    friend bool operator==(const WindowCandidateScopeKey&, const WindowCandidateScopeKey&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::WindowCandidateScopeKey> {
    std::size_t operator()(const corvane::WindowCandidateScopeKey& key) const noexcept {
        using Key = corvane::WindowCandidateScopeKey;
        const std::size_t payload = std::visit(
            [](const auto& value) -> std::size_t {
                using T = std::decay_t<decltype(value)>;
                // One branch is compiled for each kind. A kind added to Case needs its own branch
                // here, or the lambda would reach its end without returning a value.
                if constexpr (std::is_same_v<T, Key::Native>) return std::hash<corvane::NativeWindowIdentity>{}(value.identity);
                if constexpr (std::is_same_v<T, Key::Address>) return std::hash<corvane::WindowServerAddress>{}(value.address);
                if constexpr (std::is_same_v<T, Key::Process>) return std::hash<corvane::ProcessInstanceIdentity>{}(value.process);
                if constexpr (std::is_same_v<T, Key::PID>) return std::hash<std::int32_t>{}(value.pid);
            },
            key.value);
        // The kind's position separates equal payloads of different kinds: a payload of 42 gives
        // 42 * 31 + 2 = 1304 for Process and 1305 for PID.
        return payload * 31 + key.value.index();
    }
};
