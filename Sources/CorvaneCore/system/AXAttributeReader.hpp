#pragma once

// Reads several attributes of one Accessibility element with one message,
// and falls back to one read per attribute for applications that reject or
// truncate the batched call. The answer always holds exactly one entry per
// name, in the order of the names, so callers index it by position.

#include "CorvanePlatform/Accessibility.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::AXAttributeReader {

using BatchReader = std::function<AXBatchReadResult(const std::vector<std::string>& names)>;
using SingleReader = std::function<std::optional<PlistValue>(const std::string& name)>;

// An entry is absent when the attribute has no usable value: the
// application failed it (inside the batch or on its own read) or answered null.
std::vector<std::optional<PlistValue>> values(const std::vector<std::string>& names, const AXElement& element, Accessibility& accessibility);

// The same with injected readers.
std::vector<std::optional<PlistValue>> values(const std::vector<std::string>& names, const BatchReader& batch, const SingleReader& single);

}  // namespace corvane::AXAttributeReader
