#pragma once

// The five named parts of the diagnostics document, each one JSON object
// built from its sources; a supplier that throws or answers with bytes that
// are not JSON makes its part unavailable.

#include <vector>

#include "CorvaneCore/archive/DiagnosticsCollector.hpp"
#include "CorvaneCore/archive/DiagnosticsSources.hpp"

namespace corvane {

class DiagnosticsComponents {
public:
    // "health", "workspace", "trackedWindows", "traces", "replay", in that order.
    static std::vector<DiagnosticsComponent> make(const DiagnosticsSources& sources);

    static nlohmann::json health(const DiagnosticsHealthSources& sources);
    static nlohmann::json workspace(const DiagnosticsWorkspaceSources& sources);
};

}  // namespace corvane
