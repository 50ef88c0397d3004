// Reads a window's frame, zoomed flag, window number and minimised flag
// through the production Accessibility readers from arbitrary answers: each
// single read answers a value built from the input or an error, and the
// batched read answers an error code and an optional list. A batched read
// always gives one entry per attribute asked for, and a frame is only ever
// the position and size an answer held.

#include "CorvaneCore/system/AXAttributeReader.hpp"
#include "CorvaneCore/system/AccessibilityWindowReaders.hpp"
#include "CorvaneCore/system/SystemAXWindowFrameAccessor.hpp"
#include "Support/FuzzCheck.hpp"
#include "Support/PlistBytes.hpp"
#include "Support/system/FakeAccessibility.hpp"
#include "Support/system/FakeApplications.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

using namespace corvane;

namespace {

testing::FakeAccessibility::AttributeAnswer fuzzedAttributeAnswer(fuzzing::PlistByteReader& reader) {
    if (reader.byte() % 4 == 0) return std::unexpected(axErrorFromCode(static_cast<std::int32_t>(reader.word(4))));
    return reader.value();
}

AXBatchReadResult fuzzedBatchAnswer(fuzzing::PlistByteReader& reader) {
    const std::uint8_t shape = reader.byte();
    AXBatchReadResult answer;
    if (shape % 4 == 3) answer.error = axErrorFromCode(static_cast<std::int32_t>(reader.word(4)));
    if ((shape & 4) == 0) answer.values = reader.list();
    return answer;
}

// Bit for bit, so that a frame of NaNs still equals itself.
bool sameFrameBits(const Rect& first, const Rect& second) {
    const auto bits = [](const Rect& rect) {
        return std::array{std::bit_cast<std::uint64_t>(rect.origin.x), std::bit_cast<std::uint64_t>(rect.origin.y),
                          std::bit_cast<std::uint64_t>(rect.size.width), std::bit_cast<std::uint64_t>(rect.size.height)};
    };
    return bits(first) == bits(second);
}

bool heldFrame(const Rect& frame, const std::vector<std::optional<PlistValue>>& answers) {
    for (const auto& position : answers) {
        for (const auto& size : answers) {
            const auto point = position ? position->pointValue() : std::nullopt;
            const auto extent = size ? size->sizeValue() : std::nullopt;
            if (point && extent && sameFrameBits(Rect(*point, *extent), frame)) return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const AXElement window = AXElement::uiObject(700, 1);
    static const std::vector<std::string> singleAttributes{std::string(ax_attribute::kPosition), std::string(ax_attribute::kSize),
                                                           std::string(ax_attribute::kZoomed), std::string(ax_attribute::kWindowNumber),
                                                           std::string(ax_attribute::kMinimized)};
    fuzzing::PlistByteReader reader({data, size});
    testing::FakeAccessibility accessibility;
    std::vector<std::optional<PlistValue>> offered;
    for (const auto& name : singleAttributes) {
        auto answer = fuzzedAttributeAnswer(reader);
        if (answer) offered.push_back(*answer);
        accessibility.setAttribute(window, name, std::move(answer));
    }
    const AXBatchReadResult batch = fuzzedBatchAnswer(reader);
    if (batch.values) offered.insert(offered.end(), batch.values->begin(), batch.values->end());
    accessibility.scriptBatch([&](const AXElement&, const std::vector<std::string>&) { return batch; });

    const std::vector<std::string> frameAttributes(singleAttributes.begin(), singleAttributes.begin() + 2);
    CORVANE_FUZZ_CHECK(AXAttributeReader::values(frameAttributes, window, accessibility).size() == frameAttributes.size());
    SystemAXWindowFrameAccessor frames(accessibility);
    if (const auto frame = frames.frame(window)) CORVANE_FUZZ_CHECK(heldFrame(*frame, offered));
    (void)frames.isZoomed(window);

    testing::FakeApplicationWorkspace applications;
    const AccessibilityWindowReaders readers(accessibility, applications);
    (void)readers.intAttribute(ax_attribute::kWindowNumber, window);
    (void)readers.boolAttribute(ax_attribute::kMinimized, window);
    return 0;
}
