/*
 * Keeps one signature text beside the inputs it was built from and hands that text out again for
 * as long as freshly gathered inputs compare equal to the stored ones.
 */
#include "CorvaneCore/automatic/RememberedModelSignature.hpp"

#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane {

std::string RememberedModelSignature::signatureOf(const std::shared_ptr<const DesktopProfile>& profile) {
    // A null profile goes straight to the builder and leaves the remembered text and inputs
    // untouched.
    if (!profile) return build_(nullptr);
    auto inputs = Inputs::of(profile);
    if (inputs_ && *inputs_ == inputs) return signature_;
    signature_ = build_(profile.get());
    inputs_ = std::move(inputs);
    return signature_;
}

RememberedModelSignature::Inputs RememberedModelSignature::Inputs::of(const std::shared_ptr<const DesktopProfile>& profile) {
    Inputs inputs{profile, profile->id(), {}, ProfileModelStamp::of(*profile)};
    inputs.layers.reserve(profile->layers().size());
    for (const auto& layer : profile->layers()) inputs.layers.emplace_back(layer->id(), layer->isMain());
    return inputs;
}

bool RememberedModelSignature::Inputs::operator==(const Inputs& other) const {
    // Neither owner preceding the other means one shared control block. The stored weak pointer
    // keeps that block allocated, so a new profile at a reused address cannot match.
    const bool sameProfile = !profile.owner_before(other.profile) && !other.profile.owner_before(profile);
    return sameProfile && profileID == other.profileID && layers == other.layers && model == other.model;
}

}  // namespace corvane
