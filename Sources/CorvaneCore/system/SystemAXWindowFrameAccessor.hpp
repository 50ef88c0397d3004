#pragma once

// The production frame reader: a window's "AXPosition" and "AXSize" in one
// batched Accessibility message, and its "AXZoomed" flag. Keeps no state;
// safe from any thread.

#include "CorvaneCore/system/WindowFrameAccessing.hpp"
#include "CorvanePlatform/Accessibility.hpp"

#include <optional>
#include <string_view>

namespace corvane {

class SystemAXWindowFrameAccessor final : public WindowFrameAccessing {
public:
    explicit SystemAXWindowFrameAccessor(Accessibility& accessibility) : accessibility_(&accessibility) {}

    std::optional<Rect> frame(const AXElement& element) override;
    std::optional<bool> isZoomed(const AXElement& element) override;
    const Accessibility* framesReadFrom() const override { return accessibility_; }

    // One attribute read as a flag: a Boolean, or a number by whether it is
    // non-zero. Absent when the read fails or the value is neither.
    static std::optional<bool> booleanAttribute(Accessibility& accessibility, std::string_view attribute, const AXElement& element);

private:
    Accessibility* accessibility_;
};

}  // namespace corvane
