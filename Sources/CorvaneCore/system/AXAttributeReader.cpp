#include "CorvaneCore/system/AXAttributeReader.hpp"

namespace corvane::AXAttributeReader {
namespace {

// A null entry or an error entry stands for an attribute that failed inside
// a successful batch; it is not read again.
std::optional<PlistValue> usableBatchEntry(const PlistValue& entry) {
    if (entry.isNull() || entry.errorValue()) return std::nullopt;
    return entry;
}

}  // namespace

std::vector<std::optional<PlistValue>> values(const std::vector<std::string>& names, const BatchReader& batch, const SingleReader& single) {
    std::vector<std::optional<PlistValue>> results;
    results.reserve(names.size());

    const AXBatchReadResult answer = batch(names);
    if (answer.error == AXError::success && answer.values && answer.values->size() == names.size()) {
        for (const PlistValue& entry : *answer.values) results.push_back(usableBatchEntry(entry));
        return results;
    }

    for (const std::string& name : names) results.push_back(single(name));
    return results;
}

std::vector<std::optional<PlistValue>> values(const std::vector<std::string>& names, const AXElement& element, Accessibility& accessibility) {
    return values(
        names, [&](const std::vector<std::string>& batchNames) { return accessibility.copyMultipleAttributeValues(element, batchNames); },
        [&](const std::string& name) -> std::optional<PlistValue> {
            auto value = accessibility.copyAttributeValue(element, name);
            if (!value) return std::nullopt;
            return *value;
        });
}

}  // namespace corvane::AXAttributeReader
