#include "CorvaneCore/layout/LayoutApplier.hpp"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The gap each edge of a WorkArea keeps from its neighbour or the display.
// An outer edge keeps the whole gap; an inner edge half of it, the left and
// top halves rounded up and the right and bottom halves rounded down, so two
// neighbours end up exactly one gap apart.
struct LayoutApplierInsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

LayoutApplierInsets layoutApplierInsets(const WorkArea& workArea, int gap) {
    const int roundedUpHalf = (gap + 1) / 2;
    const int roundedDownHalf = gap / 2;
    constexpr double tolerance = LayoutApplier::kOuterEdgeTolerance;
    return {
        .left = workArea.xRatio() <= tolerance ? gap : roundedUpHalf,
        .top = workArea.yRatio() <= tolerance ? gap : roundedUpHalf,
        .right = workArea.xRatio() + workArea.widthRatio() >= 1 - tolerance ? gap : roundedDownHalf,
        .bottom = workArea.yRatio() + workArea.heightRatio() >= 1 - tolerance ? gap : roundedDownHalf,
    };
}

// One axis: the span between the two inset edges, or a single point at the
// centre when the insets leave nothing. std::round rounds halves away from zero.
struct LayoutApplierSpan {
    double start = 0;
    double length = 0;
};

LayoutApplierSpan layoutApplierSpan(double lowEdge, double highEdge, int lowInset, int highInset) {
    const double low = std::round(lowEdge + lowInset);
    const double high = std::round(highEdge - highInset);
    if (low < high) return {low, high - low};
    return {std::round((lowEdge + highEdge) * 0.5), 1};
}

// Both coordinate systems measure x from the left.
LayoutApplierSpan layoutApplierHorizontalSpan(const WorkArea& workArea, const Rect& visible, const LayoutApplierInsets& insets) {
    return layoutApplierSpan(visible.minX() + workArea.xRatio() * visible.width(),
                             visible.minX() + (workArea.xRatio() + workArea.widthRatio()) * visible.width(), insets.left, insets.right);
}

}  // namespace

LayoutApplier::LayoutApplier(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

int LayoutApplier::windowGap() const {
    return static_cast<int>(std::clamp<std::int64_t>(collaborators_.appearanceSettingsProvider().windowGap, 0, kMaximumWindowGap));
}

Rect LayoutApplier::accessibilityVisibleFrame(const std::optional<std::string>& displayIdentifier) const {
    if (const auto geometry = collaborators_.displayGeometryProvider.geometry(displayIdentifier)) return geometry->accessibilityVisibleFrame;
    return collaborators_.mainDisplayBounds();
}

Rect LayoutApplier::appKitVisibleFrame(const std::optional<std::string>& displayIdentifier) const {
    if (const auto geometry = collaborators_.displayGeometryProvider.geometry(displayIdentifier)) return geometry->appKitVisibleFrame;
    return collaborators_.mainDisplayBounds();
}

Rect LayoutApplier::accessibilityFrameForWorkArea(const WorkArea& workArea, const std::optional<std::string>& displayIdentifier) const {
    const Rect visible = accessibilityVisibleFrame(displayIdentifier);
    const LayoutApplierInsets insets = layoutApplierInsets(workArea, windowGap());
    const LayoutApplierSpan horizontal = layoutApplierHorizontalSpan(workArea, visible, insets);
    const LayoutApplierSpan vertical =
        layoutApplierSpan(visible.minY() + workArea.yRatio() * visible.height(),
                          visible.minY() + (workArea.yRatio() + workArea.heightRatio()) * visible.height(), insets.top, insets.bottom);
    return Rect(horizontal.start, vertical.start, horizontal.length, vertical.length);
}

Rect LayoutApplier::appKitFrameForWorkArea(const WorkArea& workArea, const std::optional<std::string>& displayIdentifier) const {
    return appKitFrameForWorkArea(workArea, appKitVisibleFrame(displayIdentifier), windowGap());
}

Rect LayoutApplier::appKitFrameForWorkArea(const WorkArea& workArea, const Rect& visible, int windowGap) {
    const LayoutApplierInsets insets = layoutApplierInsets(workArea, std::clamp(windowGap, 0, kMaximumWindowGap));
    const LayoutApplierSpan horizontal = layoutApplierHorizontalSpan(workArea, visible, insets);
    // Ratios measure from the top; AppKit's y grows upwards.
    const LayoutApplierSpan vertical =
        layoutApplierSpan(visible.minY() + (1 - (workArea.yRatio() + workArea.heightRatio())) * visible.height(),
                          visible.minY() + (1 - workArea.yRatio()) * visible.height(), insets.bottom, insets.top);
    return Rect(horizontal.start, vertical.start, horizontal.length, vertical.length);
}

}  // namespace corvane
