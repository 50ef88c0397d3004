#pragma once

// The WorkArea ids of each Desktop's active layer as the model queue last
// published them, for readers off the model queue (presentation currency)
// that must not touch a profile's layers. Recorded when a profile is made
// and at each publication of a change; read under a lock.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class PublishedActiveLayerWorkAreas {
public:
    // On the model queue, right after the profile took its revision.
    void record(const DesktopProfile& profile);
    // The ids published at that revision while the profile still holds it;
    // none when nothing was recorded, another revision was, or the profile
    // has moved on (or back) since.
    std::optional<std::set<std::int64_t>> workAreaIDs(const std::string& nativeSpaceID, const WorkspaceProfileRevision& revision) const;

private:
    struct Publication {
        WorkspaceProfileRevision revision{};
        std::set<std::int64_t> workAreaIDs;
        // Whether the profile still holds that revision; reads only its
        // revision lock.
        DesktopProfile::RevisionValidator isStillCurrent;
    };

    StateLocked<std::map<std::string, Publication>> publications_{{}, "published-active-layer-workareas"};
};

}  // namespace corvane
