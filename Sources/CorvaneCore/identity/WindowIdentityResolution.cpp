/*
 * Looks up the association of one candidate, either by its index within a cohort or by window
 * across a capture, where the process id selects the cohort.
 */
#include "CorvaneCore/identity/WindowIdentityResolution.hpp"

#include <algorithm>

#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {

std::optional<WindowIdentityAssociation> WindowIdentityResolution::association(int candidateIndex) const {
    const auto found = std::find_if(associations.begin(), associations.end(),
                                    [&](const WindowIdentityAssociation& association) { return association.candidateIndex == candidateIndex; });
    if (found == associations.end()) return std::nullopt;
    return *found;
}

std::optional<WindowIdentityAssociation> WindowIdentityCaptureResolution::association(const ManagedWindow& window) const {
    const auto trackingIDs = candidateTrackingIDsByPID.find(window.pid());
    if (trackingIDs == candidateTrackingIDsByPID.end()) return std::nullopt;
    const auto& list = trackingIDs->second;
    // The place in this list serves as the candidate index, so the list must keep the order in
    // which the candidates were numbered: a tracking id at place 2 asks for candidate 2.
    const auto position = std::find(list.begin(), list.end(), window.trackingID());
    if (position == list.end()) return std::nullopt;
    const auto cohort = cohorts.find(window.pid());
    if (cohort == cohorts.end()) return std::nullopt;
    return cohort->second.association(static_cast<int>(position - list.begin()));
}

}  // namespace corvane
