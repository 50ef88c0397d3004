/*
 * Builds the notices for a layer's name and for an error. Both go through layerNotice(), which
 * spans the message over the union of the WorkArea frames and gives nothing when that union is
 * missing or has no area.
 */
#include "CorvaneCore/layers/LayerNotices.hpp"

#include <algorithm>

#include "CorvaneCore/model/UserText.hpp"

namespace corvane {

namespace {

// A shortened name is 31 characters plus the ellipsis, so it also ends up at 32.
constexpr std::size_t kLayerNoticeLongestName = 32;
constexpr std::size_t kLayerNoticeShortenedName = 31;

std::optional<Rect> layerNoticeFrame(const std::vector<Rect>& frames) {
    if (frames.empty()) return std::nullopt;
    // Starting from the first frame instead of zero keeps the union from being stretched to the
    // origin. Frames 800 and 400 wide, side by side, give one 1200 wide.
    double minX = frames.front().minX(), minY = frames.front().minY();
    double maxX = frames.front().maxX(), maxY = frames.front().maxY();
    for (const Rect& frame : frames) {
        minX = std::min(minX, frame.minX());
        minY = std::min(minY, frame.minY());
        maxX = std::max(maxX, frame.maxX());
        maxY = std::max(maxY, frame.maxY());
    }
    // A union without area has nowhere to show.
    if (maxX - minX <= 0 || maxY - minY <= 0) return std::nullopt;
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// A name longer than 32 characters keeps its first 31 and an ellipsis.
std::string layerNoticeName(const std::string& trimmed) {
    const auto characters = userPerceivedCharacters(trimmed);
    if (characters.size() <= kLayerNoticeLongestName) return trimmed;
    std::string shortened;
    for (std::size_t index = 0; index < kLayerNoticeShortenedName; ++index) shortened += characters[index];
    return shortened + "…";
}

std::optional<LayerFlash> layerNotice(std::string message, const LayerNoticeContext& context) {
    const auto frame = layerNoticeFrame(context.workAreaFrames);
    if (!frame) return std::nullopt;
    return LayerFlash{.notice = {.frame = *frame, .message = std::move(message)}, .authorization = context.authorization};
}

}  // namespace

std::optional<LayerFlash> layerFlash(const std::optional<std::string>& name, const LayerNoticeContext& context) {
    if (context.layerCount < 2) return std::nullopt;
    // The active layer's name stands in only for an absent name; a blank one that was passed in
    // yields no notice.
    const std::string trimmed = trimmingWhitespaceAndNewlines(name.value_or(context.activeLayerName));
    if (trimmed.empty()) return std::nullopt;
    return layerNotice("Layer · " + layerNoticeName(trimmed), context);
}

std::optional<LayerFlash> layerErrorNotice(const std::string& description, const LayerNoticeContext& context) {
    // Neither the layer count nor the name limit applies here, so an error shows with a single
    // layer and at full length.
    return layerNotice(description, context);
}

}  // namespace corvane
