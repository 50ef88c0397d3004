#include "CorvaneCore/archive/DiagnosticsDocument.hpp"

#include "CorvaneCore/archive/DiagnosticsPrivacySanitizer.hpp"

#include <nlohmann/json.hpp>

namespace corvane {

namespace {

// One level deep: a component adds its keys to an object that another
// component (or the base) started, such as "management" or "focusHealth".
void diagnosticsDocumentMerge(nlohmann::json& document, const nlohmann::json& payload) {
    for (const auto& [key, value] : payload.items()) {
        auto existing = document.find(key);
        if (existing != document.end() && existing->is_object() && value.is_object()) {
            for (const auto& [innerKey, innerValue] : value.items()) {
                (*existing)[innerKey] = innerValue;
            }
        } else {
            document[key] = value;
        }
    }
}

}  // namespace

Bytes DiagnosticsDocument::assemble(const Bytes& base, const DiagnosticsResults& results, const std::string& homeDirectory) {
    nlohmann::json parsedBase = nlohmann::json::parse(base.begin(), base.end());
    nlohmann::json document = parsedBase.is_object() ? std::move(parsedBase) : nlohmann::json::object();
    bool partial = false;
    nlohmann::json components = nlohmann::json::object();
    // The map is ordered by name, the order the merge must follow.
    for (const auto& [name, result] : results) {
        components[name] = DiagnosticsComponentResult::statusName(result.status);
        if (result.status != DiagnosticsComponentResult::Status::available) {
            partial = true;
            continue;
        }
        const nlohmann::json payload = nlohmann::json::parse(result.payload.begin(), result.payload.end());
        if (payload.is_object()) {
            diagnosticsDocumentMerge(document, payload);
        }
    }
    document["collection"] = {{"partial", partial}, {"components", std::move(components)}};
    const nlohmann::json sanitised = DiagnosticsPrivacySanitizer::sanitize(document, homeDirectory);
    return bytesOf(sanitised.dump(2) + "\n");
}

}  // namespace corvane
