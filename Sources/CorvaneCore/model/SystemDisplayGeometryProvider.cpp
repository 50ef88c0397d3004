/*
 * Turns the screens the framework reports into display geometries that carry each frame in both
 * AppKit and Accessibility coordinates, then picks one by identifier. Both lookups read the screen
 * list and rebuild the geometries on each call, so they hold no state that could go stale. They
 * differ when nothing matches: one falls back to another display, the other returns nothing.
 */
#include "CorvaneCore/model/SystemDisplayGeometryProvider.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"

#include <algorithm>
#include <cctype>

namespace corvane {
namespace {

// The result points into `geometries`, so it is valid only while that vector lives; both callers
// copy the value out before returning. An absent or empty identifier matches nothing.
const DisplayGeometry* matching(const std::vector<DisplayGeometry>& geometries, const std::optional<std::string>& identifier) {
    if (!identifier || identifier->empty()) return nullptr;
    const auto found = std::find_if(geometries.begin(), geometries.end(),
                                    [&](const DisplayGeometry& geometry) { return sameDisplayIdentifier(geometry.identifier, *identifier); });
    return found == geometries.end() ? nullptr : &*found;
}

// The first screen in the list sets the reference for all, so that every flipped frame shares one
// origin. The screen's own frame serves only when the list is empty.
double referenceMaxY(const std::vector<ScreenDescription>& screens, const ScreenDescription& screen) {
    return (screens.empty() ? screen.frame : screens.front().frame).standardized().maxY();
}

}  // namespace

SystemDisplayGeometryProvider::SystemDisplayGeometryProvider(std::shared_ptr<Screens> screens, std::shared_ptr<WindowServer> windowServer)
    : screens_(std::move(screens)), windowServer_(std::move(windowServer)) {}

std::string SystemDisplayGeometryProvider::displayIdentifier(WindowServer& windowServer, DisplayID display) {
    if (auto uuid = windowServer.displayUUID(display); uuid && !uuid->empty()) return *uuid;
    return std::to_string(display);
}

Rect SystemDisplayGeometryProvider::accessibilityRect(const Rect& frame, double referenceMaxY) {
    const Rect rect = frame.standardized();
    // The new y is the distance from the reference top edge down to the frame's top edge. With a
    // reference of 1080, a frame at y=100 with height 200 has its top at 300 and lands at y=780; a
    // screen stacked above, from 1080 to 1980, lands at y=-900.
    return Rect(rect.minX(), referenceMaxY - rect.maxY(), rect.width(), rect.height());
}

std::optional<DisplayGeometry> SystemDisplayGeometryProvider::makeGeometry(const ScreenDescription& screen, double referenceMaxY) const {
    // The identifier is derived from the display number, so a screen without one yields no
    // geometry.
    if (!screen.displayNumber) return std::nullopt;
    return DisplayGeometry{
        .identifier = displayIdentifier(*windowServer_, *screen.displayNumber),
        .appKitFrame = screen.frame,
        .appKitVisibleFrame = screen.visibleFrame,
        .accessibilityFrame = accessibilityRect(screen.frame, referenceMaxY),
        .accessibilityVisibleFrame = accessibilityRect(screen.visibleFrame, referenceMaxY),
    };
}

std::vector<DisplayGeometry> SystemDisplayGeometryProvider::allGeometries(const std::vector<ScreenDescription>& screens) const {
    std::vector<DisplayGeometry> geometries;
    for (const auto& screen : screens) {
        if (auto geometry = makeGeometry(screen, referenceMaxY(screens, screen))) geometries.push_back(std::move(*geometry));
    }
    return geometries;
}

std::optional<DisplayGeometry> SystemDisplayGeometryProvider::geometry(const std::optional<std::string>& displayIdentifier) const {
    const std::vector<ScreenDescription> screens = screens_->screens();
    const std::vector<DisplayGeometry> geometries = allGeometries(screens);
    if (const DisplayGeometry* match = matching(geometries, displayIdentifier)) return *match;
    // The main screen comes from a separate call and is converted on its own, but against the
    // list's reference, so its coordinates agree with the other geometries.
    if (const auto main = screens_->mainScreen()) {
        if (auto mainGeometry = makeGeometry(*main, referenceMaxY(screens, *main))) return mainGeometry;
    }
    // Reached when there is no main screen or it has no display number.
    if (!geometries.empty()) return geometries.front();
    return std::nullopt;
}

std::optional<DisplayGeometry> SystemDisplayGeometryProvider::exactGeometry(const std::optional<std::string>& displayIdentifier) const {
    const std::vector<DisplayGeometry> geometries = allGeometries(screens_->screens());
    if (const DisplayGeometry* match = matching(geometries, displayIdentifier)) return *match;
    return std::nullopt;
}

}  // namespace corvane
