#pragma once

// The model signature of the active Desktop, built again only when what it
// is read from changed: the profile's id, each layer's id and main flag, and
// the WorkAreas and registries the profile's model stamp follows. While the
// same profile gives the same ids and an equal stamp, the text built last is
// the text a new walk of every window would build.
// Not thread-safe: used on the model queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CorvaneCore/automatic/AutomaticModelSignature.hpp"
#include "CorvaneCore/model/ProfileModelStamp.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class RememberedModelSignature {
public:
    using Build = std::function<std::string(const DesktopProfile*)>;

    explicit RememberedModelSignature(Build build = automaticModelSignature) : build_(std::move(build)) {}

    // What `build` gives for the profile now.
    std::string signatureOf(const std::shared_ptr<const DesktopProfile>& profile);

private:
    struct Inputs {
        std::weak_ptr<const DesktopProfile> profile;
        std::int64_t profileID = 0;
        std::vector<std::pair<Uuid, bool>> layers;
        ProfileModelStamp model;

        static Inputs of(const std::shared_ptr<const DesktopProfile>& profile);
        bool operator==(const Inputs& other) const;
    };

    Build build_;
    std::optional<Inputs> inputs_;
    std::string signature_;
};

}  // namespace corvane
