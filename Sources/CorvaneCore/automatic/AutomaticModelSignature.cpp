/*
 * Flattens a Desktop profile into one line of text per window, sorts the lines and joins them, so
 * two models compare equal when their placements do, whatever order the layers and lists were
 * walked in.
 */
#include "CorvaneCore/automatic/AutomaticModelSignature.hpp"

#include <algorithm>
#include <vector>

#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/WorkArea.hpp"

namespace corvane {

std::string automaticModelSignature(const DesktopProfile* profile) {
    if (!profile) return "profile:none";
    std::vector<std::string> texts;
    for (const auto& layer : profile->layers()) {
        const std::string suffix = layer->isMain() ? "" : ":layer:" + layer->id().uuidString();
        for (const auto& [workAreaID, workArea] : layer->workAreas()) {
            for (const auto& window : workArea->windows()) {
                // A main-layer window in WorkArea 2 of profile 7 gives
                // "<trackingID>:assigned:7:2"; other layers append their own ID, which keeps equal
                // WorkArea IDs apart.
                texts.push_back(window->trackingID().uuidString() + ":assigned:" + std::to_string(profile->id()) + ":" +
                                std::to_string(workAreaID) + suffix);
            }
        }
        for (const auto& window : layer->unassignedWindows()) texts.push_back(window->trackingID().uuidString() + ":unassigned" + suffix);
    }
    std::sort(texts.begin(), texts.end());
    // A profile without windows yields an empty text, distinct from "profile:none".
    std::string signature;
    for (const auto& text : texts) {
        if (!signature.empty()) signature += "|";
        signature += text;
    }
    return signature;
}

}  // namespace corvane
