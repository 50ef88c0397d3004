#pragma once

// The window search over every Desktop and layer: every window the user can
// be taken to, from the managed windows of every layer of every set-up
// managed Desktop and the unmanaged standard windows of the current one,
// each listed once. The request may come from any thread and completes
// exactly once, on the model queue; the Desktop and layer the caller
// expects are checked before and after the list is built, against the
// ownership coordinator's generation read at the request. The others run on
// the model queue and throw what the window access layer throws.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/navigation/DesktopWindowSearchResult.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
class ManagedWindow;
struct LayoutModelCollaborators;

class LayoutManagerWindowSearch {
public:
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;

    explicit LayoutManagerWindowSearch(LayoutModelAccess& model);

    void searchableDesktopWindowsAsync(const std::string& expectedNativeSpaceID, const std::optional<Uuid>& expectedActiveLayerID,
                                       std::function<void(DesktopWindowSearchResult)> completion);
    std::vector<DesktopWindowSearchItem> searchableDesktopWindowsOnQueue();
    // Reads and extends both seen sets: a window listed once is not listed again.
    std::vector<DesktopWindowSearchItem> managedSearchItems(const DesktopProfile& profile, bool isCurrentDesktop,
                                                            const std::optional<std::int64_t>& desktopNumber, std::set<Uuid>& seenTrackingIDs,
                                                            std::unordered_set<NativeWindowIdentity>& seenNativeIDs);
    // The standard windows of the current Desktop that the model may not
    // hold, as new records; none when that Desktop is not the one shown.
    Windows unmanagedSearchWindows(const DesktopProfile& profile);

private:
    // The checks run before and after building its list.
    void validateWindowSearch(std::uint64_t ownershipGeneration, const std::string& expectedNativeSpaceID,
                              const std::optional<Uuid>& expectedActiveLayerID);

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
};

}  // namespace corvane
