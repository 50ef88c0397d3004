#pragma once

// What the rest of the system asks about native Spaces, and whether native
// Space detection works at all. The Space framework's probe answers both in
// production; tests of other subsystems may hand in their own.

#include "CorvaneCore/model/NativeSpaceInfo.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace corvane {

class NativeSpaceCapability {
public:
    static NativeSpaceCapability available() { return NativeSpaceCapability(std::nullopt); }
    static NativeSpaceCapability unavailable(std::string message) { return NativeSpaceCapability(std::move(message)); }

    bool isAvailable() const { return !message_; }
    // Why detection does not work; absent while it does.
    const std::optional<std::string>& unavailableMessage() const { return message_; }

    friend bool operator==(const NativeSpaceCapability&, const NativeSpaceCapability&) = default;

private:
    explicit NativeSpaceCapability(std::optional<std::string> message) : message_(std::move(message)) {}

    std::optional<std::string> message_;
};

class NativeSpaceProviding {
public:
    virtual ~NativeSpaceProviding() = default;

    virtual NativeSpaceCapability capability() const = 0;
    // Never fails: empty when nothing can be read.
    virtual NativeSpaceSnapshot spaceSnapshot() const = 0;
    // The selected Space alone, decoded exactly as a snapshot's.
    virtual std::optional<NativeSpaceInfo> activeSpaceInfo() const = 0;
    // The same answer shared instead of copied, for the checks of every
    // focus step that only compare the selected Space with a Desktop.
    virtual std::shared_ptr<const NativeSpaceInfo> sharedActiveSpaceInfo() const {
        auto space = activeSpaceInfo();
        return space ? std::make_shared<const NativeSpaceInfo>(std::move(*space)) : nullptr;
    }
};

class WindowSpaceMembershipProviding {
public:
    virtual ~WindowSpaceMembershipProviding() = default;

    // The ids of the Spaces that hold the window. Absent when the server
    // cannot tell, which never means that the window is on no Space.
    virtual std::optional<std::set<std::uint64_t>> spaceIDs(std::int64_t windowID) const = 0;
};

// The server reports the window on that Space alone (by its id or its
// managed id); an unanswered query confirms nothing.
inline bool reportsWindowOnlyOnSpace(const WindowSpaceMembershipProviding& membership, std::int64_t windowID, const NativeSpaceInfo& space) {
    const auto ids = membership.spaceIDs(windowID);
    return ids && ids->size() == 1 && (*ids->begin() == space.id64 || *ids->begin() == space.managedSpaceID);
}

// The server reports the window on Spaces that do not include this one; an
// unanswered query, or an empty answer, confirms nothing.
inline bool reportsWindowOnlyElsewhere(const WindowSpaceMembershipProviding& membership, std::int64_t windowID, const NativeSpaceInfo& space) {
    const auto ids = membership.spaceIDs(windowID);
    return ids && !ids->empty() && !ids->contains(space.id64) && !ids->contains(space.managedSpaceID);
}

}  // namespace corvane
