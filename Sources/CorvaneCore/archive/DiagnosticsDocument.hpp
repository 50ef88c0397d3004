#pragma once

// Puts the diagnostics document together: the base part, the collected
// components merged over it in name order, the collection summary, then the
// privacy sanitiser; written pretty-printed with sorted keys.

#include <string>

#include "CorvaneCore/archive/DiagnosticsCollector.hpp"
#include "CorvanePlatform/Bytes.hpp"

namespace corvane {

class DiagnosticsDocument {
public:
    // Throws nlohmann::json::exception when the base or an available payload
    // is not JSON: a document assembled from what cannot be read would hide
    // which part is missing.
    static Bytes assemble(const Bytes& base, const DiagnosticsResults& results, const std::string& homeDirectory);
};

}  // namespace corvane
