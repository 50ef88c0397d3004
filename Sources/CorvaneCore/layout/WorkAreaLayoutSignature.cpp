/*
 * Converts a layout signature to JSON and back. toJSON and fromJSON have to agree on field names
 * and nesting: WorkAreas are objects with named ratios, while the frame is purely positional. Both
 * keep the order of the areas, which matters because signatures compare their lists element by
 * element.
 */
#include "CorvaneCore/layout/WorkAreaLayoutSignature.hpp"

#include <nlohmann/json.hpp>

namespace corvane {

namespace {

WorkAreaLayoutSignature::Area signatureAreaFromJSON(const JSONValueReader& reader) {
    return {.id = reader.field("id").int64(),
            .xRatio = reader.field("xRatio").number(),
            .yRatio = reader.field("yRatio").number(),
            .widthRatio = reader.field("widthRatio").number(),
            .heightRatio = reader.field("heightRatio").number()};
}

// A pair of numbers, as the standard rectangle form writes origin and size.
std::pair<double, double> signatureNumberPair(const JSONValueReader& reader) {
    const std::vector<JSONValueReader> numbers = reader.elements();
    // The count is checked ahead of the indexing below, which does no bounds check of its own.
    if (numbers.size() != 2) reader.fail(DecodingError::Kind::dataCorrupted, "Expected two numbers");
    return {numbers[0].number(), numbers[1].number()};
}

}  // namespace

nlohmann::json WorkAreaLayoutSignature::toJSON() const {
    nlohmann::json encodedAreas = nlohmann::json::array();
    for (const Area& area : areas) {
        // The JSON library turns a braced list of pairs that each start with a string into an
        // object, so this appends one object per WorkArea.
        encodedAreas.push_back({{"id", area.id},
                                {"xRatio", jsonNumber(area.xRatio)},
                                {"yRatio", jsonNumber(area.yRatio)},
                                {"widthRatio", jsonNumber(area.widthRatio)},
                                {"heightRatio", jsonNumber(area.heightRatio)}});
    }
    const Rect& frame = destinationFrame;
    // The frame has no field names, so the order carries the meaning: origin first, then size,
    // with x before y and width before height.
    nlohmann::json encodedFrame = nlohmann::json::array({nlohmann::json::array({jsonNumber(frame.origin.x), jsonNumber(frame.origin.y)}),
                                                         nlohmann::json::array({jsonNumber(frame.size.width), jsonNumber(frame.size.height)})});
    return {{"areas", std::move(encodedAreas)}, {"destinationFrame", std::move(encodedFrame)}};
}

WorkAreaLayoutSignature WorkAreaLayoutSignature::fromJSON(const JSONValueReader& reader) {
    WorkAreaLayoutSignature signature;
    for (const JSONValueReader& area : reader.field("areas").elements()) signature.areas.push_back(signatureAreaFromJSON(area));
    const std::vector<JSONValueReader> frame = reader.field("destinationFrame").elements();
    if (frame.size() != 2) reader.field("destinationFrame").fail(DecodingError::Kind::dataCorrupted, "Expected origin and size");
    // Undoes that nesting: [[10, 20], [300, 400]] becomes Rect(10, 20, 300, 400).
    const auto [x, y] = signatureNumberPair(frame[0]);
    const auto [width, height] = signatureNumberPair(frame[1]);
    signature.destinationFrame = Rect(x, y, width, height);
    return signature;
}

}  // namespace corvane
