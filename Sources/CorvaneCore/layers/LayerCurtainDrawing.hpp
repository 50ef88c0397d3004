#pragma once

// What the layer curtain and the window covers draw, decided without a
// display: the colours, each card's rectangle and look, the application
// identity inside a card and the layer-name pill. Rectangles are in the
// panel's own coordinates with y growing upwards; the Qt view flips them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layers/LayerCurtain.hpp"
#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

namespace layer_curtain_color {
inline constexpr OverlayColor kBackdrop{0.086, 0.09, 0.102, 1.0};
// The outer stops of a skeleton card's gradient, and its lighter middle.
inline constexpr OverlayColor kCard{0.125, 0.133, 0.149, 1.0};
inline constexpr OverlayColor kShine{0.173, 0.184, 0.208, 1.0};
inline constexpr OverlayColor kRim{0.18, 0.192, 0.216, 1.0};
inline constexpr OverlayColor kClear{0, 0, 0, 0};
}  // namespace layer_curtain_color

namespace layer_curtain_metric {
inline constexpr double kCardCornerRadius = 12;
inline constexpr double kSkeletonBorderWidth = 1;
inline constexpr double kOutlineInset = 1;
inline constexpr double kOutlineBorderWidth = 1.5;
inline constexpr double kOutlineFillAlpha = 0.06;
// One sweep of the skeleton's lighter band, repeated for as long as it shows.
inline constexpr double kShimmerSeconds = 1.1;
// The draw-in outline fades in and grows from this scale.
inline constexpr double kDrawInSeconds = 0.22;
inline constexpr double kDrawInStartScale = 0.96;
inline constexpr double kLabelFontSize = 13;
inline constexpr double kLabelAlpha = 0.75;
inline constexpr double kPillFontSize = 15;
inline constexpr double kPillTextAlpha = 0.9;
inline constexpr double kPillBackgroundAlpha = 0.6;
}  // namespace layer_curtain_metric

struct LayerCurtainSceneCard {
    Rect frame{};
    LayerCoverStyle style = LayerCoverStyle::skeleton;
    // The application whose icon the card shows; none shows no identity.
    std::optional<std::int32_t> pid{};
    std::string appName{};
    // The window's title, else its application's name, else empty.
    std::string label{};
    friend bool operator==(const LayerCurtainSceneCard&, const LayerCurtainSceneCard&) = default;
};

struct LayerCurtainScene {
    OverlayColor background = layer_curtain_color::kBackdrop;
    // The draw-in outline's colour.
    OverlayColor accent = OverlayColor::defaultAccent();
    std::vector<LayerCurtainSceneCard> cards{};
    // Empty: no pill.
    std::string layerName{};
    friend bool operator==(const LayerCurtainScene&, const LayerCurtainScene&) = default;
};

std::string layerCurtainCardLabel(const LayerCurtainCard& card);

// The cards moved from screen to panel coordinates by subtracting `origin`.
// A card keeps its pid only when `isRunning` says its process still runs.
LayerCurtainScene layerCurtainScene(const std::vector<LayerCurtainCard>& cards, const Point& origin, const AppearanceSettings& appearance,
                                    const OverlayColor& systemAccent, const std::function<bool(std::int32_t pid)>& isRunning);

// The icon and label block centred in a card of `cardSize`, in the card's
// coordinates. `textHeight` is the label's measured height (0 when it could
// not be measured); the label shows only where the card is tall enough.
struct LayerCurtainIdentityLayout {
    Rect container{};
    // Within the container.
    Rect icon{};
    std::optional<Rect> text{};
    friend bool operator==(const LayerCurtainIdentityLayout&, const LayerCurtainIdentityLayout&) = default;
};
LayerCurtainIdentityLayout layerCurtainIdentityLayout(const Size& cardSize, bool hasLabel, double textHeight);

// The pill centred at the top of a view of `viewSize`, around a name of the
// measured `textSize` (none when it could not be measured). The pill grows
// with the name; it is never truncated.
struct LayerCurtainPillLayout {
    Rect pill{};
    // Within the pill.
    Rect text{};
    friend bool operator==(const LayerCurtainPillLayout&, const LayerCurtainPillLayout&) = default;
};
LayerCurtainPillLayout layerCurtainPillLayout(const Size& viewSize, const std::optional<Size>& textSize);

}  // namespace corvane
