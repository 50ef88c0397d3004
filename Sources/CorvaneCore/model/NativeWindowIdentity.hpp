#pragma once

// Durable and short-lived names of a real window. A native identity (process
// instance plus window number) survives as long as the records that hold it;
// a window-server address carries no launch date and means something only
// while its process lives.

#include <cstddef>
#include <cstdint>
#include <functional>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"

namespace corvane {

struct NativeWindowIdentity {
    ProcessInstanceIdentity process{};
    std::int64_t windowID = 0;

    friend bool operator==(const NativeWindowIdentity&, const NativeWindowIdentity&) = default;

    nlohmann::json toJSON() const;
    static NativeWindowIdentity fromJSON(const JSONValueReader& reader);
};

struct WindowServerAddress {
    std::int32_t pid = 0;
    std::int64_t windowID = 0;

    friend bool operator==(const WindowServerAddress&, const WindowServerAddress&) = default;

    nlohmann::json toJSON() const;
    static WindowServerAddress fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane

template <>
struct std::hash<corvane::NativeWindowIdentity> {
    std::size_t operator()(const corvane::NativeWindowIdentity& identity) const noexcept {
        return std::hash<corvane::ProcessInstanceIdentity>{}(identity.process) * 31 + std::hash<std::int64_t>{}(identity.windowID);
    }
};

template <>
struct std::hash<corvane::WindowServerAddress> {
    std::size_t operator()(const corvane::WindowServerAddress& address) const noexcept {
        return std::hash<std::int32_t>{}(address.pid) * 1'000'003 ^ std::hash<std::int64_t>{}(address.windowID);
    }
};
