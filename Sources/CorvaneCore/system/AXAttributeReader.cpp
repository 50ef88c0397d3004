#include "CorvaneCore/system/AXAttributeReader.hpp"

#include <utility>

namespace corvane::AXAttributeReader {
namespace {

// A null entry or an error entry stands for an attribute that failed inside
// a successful batch; it is not read again.
std::optional<PlistValue> usableBatchEntry(PlistValue entry) {
    if (entry.isNull() || entry.errorValue()) return std::nullopt;
    return entry;
}

// Both overloads share this; the readers stay plain callables here, so the
// read of a window's record costs no wrapping of them per call.
template <class Batch, class Single>
std::vector<std::optional<PlistValue>> readValues(const std::vector<std::string>& names, const Batch& batch, const Single& single) {
    std::vector<std::optional<PlistValue>> results;
    results.reserve(names.size());

    AXBatchReadResult answer = batch(names);
    if (answer.error == AXError::success && answer.values && answer.values->size() == names.size()) {
        for (PlistValue& entry : *answer.values) results.push_back(usableBatchEntry(std::move(entry)));
        return results;
    }

    for (const std::string& name : names) results.push_back(single(name));
    return results;
}

}  // namespace

std::vector<std::optional<PlistValue>> values(const std::vector<std::string>& names, const BatchReader& batch, const SingleReader& single) {
    return readValues(names, batch, single);
}

std::vector<std::optional<PlistValue>> values(const std::vector<std::string>& names, const AXElement& element, Accessibility& accessibility) {
    return readValues(
        names, [&](const std::vector<std::string>& batchNames) { return accessibility.copyMultipleAttributeValues(element, batchNames); },
        [&](const std::string& name) -> std::optional<PlistValue> {
            auto value = accessibility.copyAttributeValue(element, name);
            if (!value) return std::nullopt;
            return std::move(*value);
        });
}

}  // namespace corvane::AXAttributeReader
