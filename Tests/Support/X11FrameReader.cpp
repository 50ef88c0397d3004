/*
 * Builds a platform of its own on the named display and answers a window's frame by asking that
 * platform's accessibility service for position and size.
 */
#include "Support/X11FrameReader.hpp"

#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "Support/X11TestPlatform.hpp"

#include <stdexcept>

namespace corvane::testing {

X11FrameReader::X11FrameReader(const std::string& displayName) {
    auto services = makeTestX11Platform(runtime_, displayName);
    if (!services) throw std::runtime_error("no X server on " + displayName);
    services_ = std::move(*services);
}

std::optional<Rect> X11FrameReader::frame(const X11TestWindow& window) {
    const auto element = AXElement::uiObject(window.pid, window.id);
    auto position = services_.accessibility->copyAttributeValue(element, ax_attribute::kPosition);
    auto size = services_.accessibility->copyAttributeValue(element, ax_attribute::kSize);
    // Either attribute can be missing or hold a value of another kind; then there is no frame at
    // all, not half of one.
    if (!position || !size || !position->pointValue() || !size->sizeValue()) return std::nullopt;
    return Rect(*position->pointValue(), *size->sizeValue());
}

}  // namespace corvane::testing
