#pragma once

// One display's geometry, read from its provider the first time it is asked
// for and kept for the rest of one task: a pass that judges every
// window against its Desktop's display reads the display once, not once per
// window. Not shared between threads; drop it when the work is done.

#include "CorvaneCore/model/DisplayGeometry.hpp"

#include <optional>
#include <string>
#include <utility>

namespace corvane {

class DisplayGeometryReading {
public:
    // The provider is only reached when the geometry is first asked for.
    DisplayGeometryReading(const DisplayGeometryProviding* provider, std::optional<std::string> displayIdentifier)
        : provider_(provider), displayIdentifier_(std::move(displayIdentifier)) {}

    // The display with that identifier exactly, as `exactGeometry` answers it.
    const std::optional<DisplayGeometry>& exactGeometry() const {
        if (!read_) read_ = provider_->exactGeometry(displayIdentifier_);
        return *read_;
    }

private:
    const DisplayGeometryProviding* provider_;
    std::optional<std::string> displayIdentifier_;
    mutable std::optional<std::optional<DisplayGeometry>> read_;
};

}  // namespace corvane
