#pragma once

// Stands for everything the check of a list of profiles against the
// canonical registry reads: which profiles, in which order, each by its
// model stamp (its layers and the registries that say which windows it
// holds), the registry's records by its change count, and the native
// identity of every window by the count of identity-evidence changes of all
// windows. Two stamps are equal only when none of that changed in between,
// so what the check found at the first holds at the second. Taking one walks
// the profiles' layers and WorkAreas, never their windows.

#include <cstdint>
#include <memory>
#include <vector>

#include "CorvaneCore/model/ProfileModelStamp.hpp"

namespace corvane {

class CanonicalWindowRegistry;
class DesktopProfile;

class RegistryAgreementStamp {
public:
    static RegistryAgreementStamp of(const std::vector<std::shared_ptr<DesktopProfile>>& profiles, const CanonicalWindowRegistry& registry);

    friend bool operator==(const RegistryAgreementStamp& a, const RegistryAgreementStamp& b);

private:
    struct Profile {
        std::weak_ptr<const DesktopProfile> object;
        ProfileModelStamp model;
    };

    std::vector<Profile> profiles_;
    std::uint64_t registryChanges_ = 0;
    std::uint64_t identityEvidenceChanges_ = 0;
};

}  // namespace corvane
