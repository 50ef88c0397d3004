#pragma once

// The private Space framework of the window server, loaded at run time. The
// framework may be missing, only the process image may be at hand, and any
// of its functions may be missing from the image that was opened: callers
// look a function up each time they need it and cope with its absence. The
// answers are property-list values as the server gives them; decoding them
// (and surviving malformed ones) is the caller's work.

#include "CorvanePlatform/PropertyList.hpp"
#include "CorvanePlatform/WindowServer.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

using SpaceConnectionID = std::int32_t;
using SpaceID = std::uint64_t;

// Names of the framework's functions; the lookups below find them.
namespace space_function {
inline constexpr std::string_view kMainConnectionID = "SLSMainConnectionID";
inline constexpr std::string_view kCopyManagedDisplaySpaces = "SLSCopyManagedDisplaySpaces";
inline constexpr std::string_view kCopyActiveMenuBarDisplayIdentifier = "SLSCopyActiveMenuBarDisplayIdentifier";
inline constexpr std::string_view kManagedDisplayGetCurrentSpace = "SLSManagedDisplayGetCurrentSpace";
inline constexpr std::string_view kCopySpacesForWindows = "SLSCopySpacesForWindows";
inline constexpr std::string_view kCopySpacesForWindowsFallback = "CGSCopySpacesForWindows";
inline constexpr std::string_view kDisableUpdate = "SLSDisableUpdate";
inline constexpr std::string_view kReenableUpdate = "SLSReenableUpdate";
// The bridged operation that moves windows to another Space.
inline constexpr std::string_view kBridgedMoveWindowsOperation = "SLSBridgedMoveWindowsToManagedSpaceOperation";
}  // namespace space_function

inline constexpr std::string_view kSpaceFrameworkPath = "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";

// Keys of the managed display Spaces answer.
namespace managed_display_key {
inline constexpr std::string_view kDisplayIdentifier = "Display Identifier";
inline constexpr std::string_view kCurrentSpace = "Current Space";
inline constexpr std::string_view kSpaces = "Spaces";
inline constexpr std::string_view kSpaceID64 = "id64";
inline constexpr std::string_view kManagedSpaceID = "ManagedSpaceID";
inline constexpr std::string_view kSpaceUUID = "uuid";
inline constexpr std::string_view kSpaceType = "type";
}  // namespace managed_display_key

// Space type numbers of the managed display Spaces answer.
inline constexpr std::uint64_t kSpaceTypeDesktop = 0;
inline constexpr std::uint64_t kSpaceTypeFullScreen = 4;

// The mask that asks for a window's Spaces of every kind.
inline constexpr std::int32_t kSpacesForWindowsAllMask = 7;

using MainConnectionIDFunction = std::function<SpaceConnectionID()>;
// A list of display maps, or no answer.
using CopyManagedDisplaySpacesFunction = std::function<std::optional<PlistValue>(SpaceConnectionID)>;
// A display identifier text, or no answer.
using CopyActiveMenuBarDisplayIdentifierFunction = std::function<std::optional<PlistValue>(SpaceConnectionID)>;
using ManagedDisplayGetCurrentSpaceFunction = std::function<SpaceID(SpaceConnectionID, const std::string& displayIdentifier)>;
// The Spaces holding the windows: numbers, Space maps, or one list wrapping
// such a list; or no answer.
using CopySpacesForWindowsFunction =
    std::function<std::optional<PlistValue>(SpaceConnectionID, std::int32_t mask, const std::vector<WindowNumber>& windows)>;
// 0 on success.
using ScreenUpdateFunction = std::function<std::int32_t(SpaceConnectionID)>;
// Asks the server to move the windows to the Space; it answers nothing and
// reports the new membership a little later.
using BridgedMoveWindowsFunction = std::function<void(const std::vector<WindowNumber>& windows, SpaceID space)>;

// One opened image (the framework or the process image). Every lookup
// answers the function when the image has it and nothing otherwise.
class SpaceFrameworkImage {
public:
    virtual ~SpaceFrameworkImage() = default;

    virtual std::optional<MainConnectionIDFunction> mainConnectionID() const = 0;
    virtual std::optional<CopyManagedDisplaySpacesFunction> copyManagedDisplaySpaces() const = 0;
    virtual std::optional<CopyActiveMenuBarDisplayIdentifierFunction> copyActiveMenuBarDisplayIdentifier() const = 0;
    virtual std::optional<ManagedDisplayGetCurrentSpaceFunction> managedDisplayGetCurrentSpace() const = 0;
    virtual std::optional<CopySpacesForWindowsFunction> copySpacesForWindows() const = 0;
    virtual std::optional<CopySpacesForWindowsFunction> copySpacesForWindowsFallback() const = 0;
    virtual std::optional<ScreenUpdateFunction> disableUpdate() const = 0;
    virtual std::optional<ScreenUpdateFunction> reenableUpdate() const = 0;
    virtual std::optional<BridgedMoveWindowsFunction> bridgedMoveWindowsOperation() const = 0;
};

class SpaceFramework {
public:
    virtual ~SpaceFramework() = default;

    // Opens the framework at `path`; nullptr when it cannot be loaded.
    virtual std::shared_ptr<SpaceFrameworkImage> openFramework(std::string_view path) = 0;
    // The running process's own image; nullptr when even that cannot be had.
    virtual std::shared_ptr<SpaceFrameworkImage> openProcessImage() = 0;
};

}  // namespace corvane
