/*
 * Works out, from plain numbers, what a panel draws. layerCurtainScene() turns cards into panel
 * coordinates with their label, style and icon process, while the two layout functions place icon,
 * label and pill from sizes the caller has measured. Nothing is kept between calls.
 */
#include "CorvaneCore/layers/LayerCurtainDrawing.hpp"

#include <algorithm>
#include <cmath>


namespace corvane {

namespace {

// With the two limits below, a shorter side under about 145 gets the 32 icon and one over about
// 327 gets the 72 icon.
constexpr double kIconShareOfShorterSide = 0.22;
constexpr double kMinimumIconSize = 32;
constexpr double kMaximumIconSize = 72;
// Room the label needs around icon and text before it is shown at all.
constexpr double kLabelClearance = 40;
constexpr double kLabelGap = 12;
constexpr double kLabelSideMargins = 48;
constexpr double kPillHorizontalPadding = 32;
constexpr double kPillVerticalPadding = 14;
constexpr double kPillTopInset = 28;

}  // namespace

std::string layerCurtainCardLabel(const LayerCurtainCard& card) {
    // An empty title counts as missing, so the application's name takes its place.
    if (card.title && !card.title->empty()) return *card.title;
    return card.appName.value_or("");
}

LayerCurtainScene layerCurtainScene(const std::vector<LayerCurtainCard>& cards, const Point& origin, const AppearanceSettings& appearance,
                                    const OverlayColor& systemAccent, const std::function<bool(std::int32_t pid)>& isRunning) {
    LayerCurtainScene scene;
    scene.accent = borderColor(appearance, systemAccent);
    for (const auto& card : cards) {
        // A card at x 1500 under an origin of x 1440 is placed at x 60; its size stays as it was.
        LayerCurtainSceneCard drawn{
            .frame = Rect(card.frame.minX() - origin.x, card.frame.minY() - origin.y, card.frame.width(), card.frame.height()),
            .style = appearance.layerCoverStyle,
            .pid = std::nullopt,
            .appName = card.appName.value_or(""),
            .label = layerCurtainCardLabel(card),
        };
        // A card without a pid, without a callback or with an ended process is still drawn, just
        // without an identity.
        if (card.pid && isRunning && isRunning(*card.pid)) drawn.pid = card.pid;
        scene.cards.push_back(std::move(drawn));
    }
    return scene;
}

// A labelled 400 by 300 card with text height 16 gets a 66 icon. The label shows since 300 > 66 +
// 16 + 40, and the container is 352 by 94 at (24, 103).
LayerCurtainIdentityLayout layerCurtainIdentityLayout(const Size& cardSize, bool hasLabel, double textHeight) {
    const double shorter = std::min(cardSize.width, cardSize.height);
    const double iconSize = std::clamp(shorter * kIconShareOfShorterSide, kMinimumIconSize, kMaximumIconSize);
    const double measured = std::max(0.0, std::ceil(textHeight));
    const bool showsText = hasLabel && cardSize.height > iconSize + measured + kLabelClearance;
    const double textBlock = showsText ? measured + kLabelGap : 0;
    // A card narrower than the margins gets zero text width, and the icon alone then sets the
    // container's width.
    const double textWidth = std::max(0.0, cardSize.width - kLabelSideMargins);
    const double width = std::max(iconSize, textWidth);
    const double height = iconSize + textBlock;

    LayerCurtainIdentityLayout layout;
    layout.container = Rect((cardSize.width - width) / 2, (cardSize.height - height) / 2, width, height);
    // With y growing upwards, this puts the icon at the top and leaves the label at 0 below it.
    layout.icon = Rect((width - iconSize) / 2, height - iconSize, iconSize, iconSize);
    if (showsText) layout.text = Rect((width - textWidth) / 2, 0, textWidth, measured);
    return layout;
}

// A name of 80 by 18 in a 1440 by 900 view gives a 112 by 32 pill at (664, 840). Without a
// measured size only the padding remains, 32 by 14.
LayerCurtainPillLayout layerCurtainPillLayout(const Size& viewSize, const std::optional<Size>& textSize) {
    const double width = textSize ? textSize->width + kPillHorizontalPadding : kPillHorizontalPadding;
    const double height = textSize ? textSize->height + kPillVerticalPadding : kPillVerticalPadding;
    const double textHeight = textSize ? textSize->height : 0;
    return {
        .pill = Rect((viewSize.width - width) / 2, viewSize.height - kPillTopInset - height, width, height),
        .text = Rect(0, kPillVerticalPadding / 2, width, textHeight),
    };
}

}  // namespace corvane
