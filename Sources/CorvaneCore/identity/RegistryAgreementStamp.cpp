/*
 * Builds and compares stamps that tell whether an earlier check of profiles against the registry
 * still holds. The function of() gathers two change counts and one entry per profile in list
 * order; equality needs both counts, the list length and each pair of entries to match.
 */
#include "CorvaneCore/identity/RegistryAgreementStamp.hpp"

#include <algorithm>

#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {

RegistryAgreementStamp RegistryAgreementStamp::of(const std::vector<std::shared_ptr<DesktopProfile>>& profiles,
                                                  const CanonicalWindowRegistry& registry) {
    RegistryAgreementStamp stamp;
    // Read first: an identity that changes while the rest is read makes a
    // later stamp differ.
    stamp.identityEvidenceChanges_ = ManagedWindow::identityEvidenceChanges();
    stamp.registryChanges_ = registry.changeCount();
    stamp.profiles_.reserve(profiles.size());
    for (const auto& profile : profiles) stamp.profiles_.push_back({profile, ProfileModelStamp::of(*profile)});
    return stamp;
}

bool operator==(const RegistryAgreementStamp& a, const RegistryAgreementStamp& b) {
    const auto sameProfile = [](const RegistryAgreementStamp::Profile& x, const RegistryAgreementStamp::Profile& y) {
        // Neither owner before the other means one shared control block, which can be tested
        // without locking and even once a profile is gone. A new profile at the same address has
        // another block and does not match.
        return !x.object.owner_before(y.object) && !y.object.owner_before(x.object) && x.model == y.model;
    };
    return a.identityEvidenceChanges_ == b.identityEvidenceChanges_ && a.registryChanges_ == b.registryChanges_ &&
           std::ranges::equal(a.profiles_, b.profiles_, sameProfile);
}

}  // namespace corvane
