/*
 * Keeps the latest publication for each native space id, and answers a reader only after matching
 * the asked revision against both that record and the profile itself.
 */
#include "CorvaneCore/model/PublishedActiveLayerWorkAreas.hpp"

namespace corvane {

void PublishedActiveLayerWorkAreas::record(const DesktopProfile& profile) {
    // Built before the lock is taken, so the lock covers just the map update.
    Publication publication{.revision = profile.revision(), .workAreaIDs = {}, .isStillCurrent = profile.currentRevisionValidator()};
    for (const auto& [id, workArea] : profile.workAreas()) publication.workAreaIDs.insert(id);
    publications_.withLock([&](std::map<std::string, Publication>& publications) {
        publications.insert_or_assign(profile.nativeSpaceID(), std::move(publication));
    });
}

std::optional<std::set<std::int64_t>> PublishedActiveLayerWorkAreas::workAreaIDs(const std::string& nativeSpaceID,
                                                                               const WorkspaceProfileRevision& revision) const {
    // Returns a copy, because a later record may replace the entry once the lock is released.
    auto publication = publications_.withLock([&](const std::map<std::string, Publication>& publications) -> std::optional<Publication> {
        const auto found = publications.find(nativeSpaceID);
        if (found == publications.end() || found->second.revision != revision) return std::nullopt;
        return found->second;
    });
    // The revision lock is taken after the publications' lock is released.
    if (!publication || !publication->isStillCurrent()) return std::nullopt;
    // The ids are moved out of this call's own copy; the stored publication keeps its set.
    return std::move(publication->workAreaIDs);
}

}  // namespace corvane
