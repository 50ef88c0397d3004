#pragma once

// Decides whether the workspace model of one or more Desktops is consistent
// and names every broken invariant with a short diagnostic code; an empty
// list means the model is valid. Reads the model and changes, logs and
// throws nothing. Runs on the model queue like every model read.
//
// Texts of a layer carry "layer:" + its id + ":" in front when the profile
// has two or more layers; texts of the cross-profile check carry the
// profile's native Space id + ":" in front of the profile's own texts.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

class WorkspaceInvariantValidator {
public:
    using Violations = std::vector<std::string>;

    // The profile check, with the layer check of every layer.
    static Violations violations(const DesktopProfile& profile);

    // The profile check on the parts of a profile, as `violations(profile)`
    // reads them; also reaches layer lists a live profile refuses to hold.
    static Violations violations(const std::vector<std::shared_ptr<DesktopLayer>>& layers, const Uuid& activeLayerID,
                                 const std::optional<Uuid>& focusedWindowTrackingID, const std::string& nativeSpaceID);

    // The profile check of every profile plus their agreement with the
    // canonical registry. With `requireEveryCanonicalRecordOwner`, a record
    // whose window no given profile holds is a violation too.
    static Violations violations(const std::vector<std::shared_ptr<DesktopProfile>>& profiles, const CanonicalWindowRegistry& canonicalRegistry,
                                 bool requireEveryCanonicalRecordOwner);

    // The same check without the profile check of each profile, for
    // profiles whose own check has just passed: it would find nothing
    // again, and it walks every window they hold.
    static Violations registryAgreementViolations(const std::vector<std::shared_ptr<DesktopProfile>>& profiles,
                                                  const CanonicalWindowRegistry& canonicalRegistry, bool requireEveryCanonicalRecordOwner);

    // Whether a WorkArea's front index points into its stack; an empty
    // stack needs 0.
    static bool isValidFocusIndex(int focusedIndex, std::size_t stackSize) {
        if (stackSize == 0) return focusedIndex == 0;
        return focusedIndex >= 0 && static_cast<std::size_t>(focusedIndex) < stackSize;
    }

private:
    static Violations layerViolations(const DesktopLayer& layer, const std::string& nativeSpaceID);
    static Violations crossProfileViolations(const std::vector<std::shared_ptr<DesktopProfile>>& profiles, const CanonicalWindowRegistry& canonicalRegistry,
                                             bool requireEveryCanonicalRecordOwner, bool checksEachProfile);
};

}  // namespace corvane
