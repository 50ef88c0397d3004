/*
 * Reads a window's frame and zoomed state from its Accessibility attributes, with an absent result
 * when an attribute is missing or of the wrong kind.
 */
#include "CorvaneCore/system/SystemAXWindowFrameAccessor.hpp"

#include "CorvaneCore/system/AXAttributeReader.hpp"
#include "CorvaneCore/system/PlistNumbers.hpp"

#include <string>
#include <vector>

namespace corvane {

std::optional<Rect> SystemAXWindowFrameAccessor::frame(const AXElement& element) {
    // The order fixes the indexes below: values[0] is the position and values[1] the size. The
    // list is built once and reused by later calls.
    static const std::vector<std::string> kFrameAttributes{std::string(ax_attribute::kPosition), std::string(ax_attribute::kSize)};
    const auto values = AXAttributeReader::values(kFrameAttributes, element, *accessibility_);
    if (!values[0] || !values[1]) return std::nullopt;
    const auto position = values[0]->pointValue();
    const auto size = values[1]->sizeValue();
    if (!position || !size) return std::nullopt;
    return Rect(*position, *size);
}

std::optional<bool> SystemAXWindowFrameAccessor::isZoomed(const AXElement& element) {
    return booleanAttribute(*accessibility_, ax_attribute::kZoomed, element);
}

std::optional<bool> SystemAXWindowFrameAccessor::booleanAttribute(Accessibility& accessibility, std::string_view attribute,
                                                                  const AXElement& element) {
    const auto value = accessibility.copyAttributeValue(element, attribute);
    if (!value) return std::nullopt;
    if (const auto* flag = value->get<bool>()) return *flag;
    // A number also serves as a flag, 0 as false and 1 as true; a text is absent, not false.
    if (value->isNumber()) return plist_numbers::isTrue(&*value);
    return std::nullopt;
}

}  // namespace corvane
