#pragma once

// The workspace commit the identity reconciler ends its duplicate cleanup
// with: the active layer's whole arrangement replaced in one validated
// transaction. The production form is WorkspaceStateStore.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class DesktopProfile;
class ManagedWindow;

class WorkspaceProjectionCommitting {
public:
    using WorkAreaWindows = std::map<std::int64_t, std::vector<std::shared_ptr<ManagedWindow>>>;

    virtual ~WorkspaceProjectionCommitting() = default;

    // Replaces the active layer's whole arrangement. Only a published
    // projection clears the active layer's restoration states; an
    // unpublished one that would change nothing is not committed.
    virtual void commitProjection(const WorkAreaWindows& workAreaWindows, const std::map<std::int64_t, std::optional<Uuid>>& focusedTrackingIDs,
                                  const std::vector<std::shared_ptr<ManagedWindow>>& unassigned, bool publishesRevision,
                                  const std::shared_ptr<DesktopProfile>& profile) const = 0;
};

}  // namespace corvane
