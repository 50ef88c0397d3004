/*
 * Turns the login preference into JSON text and back, with one table of mode names serving both
 * directions, so that a name written by one is accepted by the other. Decoding checks the shape of
 * the document and the mode, but hands back whatever integer version it finds for the caller to
 * judge.
 */
#include "CorvaneCore/menubar/LaunchAtLoginPreferenceState.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace corvane {

namespace {

using Mode = LaunchAtLoginPreferenceState::Mode;

constexpr std::array<std::pair<Mode, std::string_view>, 4> kModes{{
    {Mode::disabled, "disabled"},
    {Mode::enableRequested, "enableRequested"},
    {Mode::registered, "registered"},
    {Mode::disableRequested, "disableRequested"},
}};

}  // namespace

std::string_view rawValue(Mode mode) {
    for (const auto& [candidate, text] : kModes) {
        if (candidate == mode) return text;
    }
    return "disabled";
}

namespace launch_at_login_preference_coding {

std::string encode(const LaunchAtLoginPreferenceState& state) {
    // The ordered variant keeps insertion order; the plain one would sort "mode" before
    // "schemaVersion".
    nlohmann::ordered_json object;
    object["schemaVersion"] = state.schemaVersion;
    object["mode"] = std::string(rawValue(state.mode));
    return object.dump();
}

std::optional<LaunchAtLoginPreferenceState> decode(std::string_view json) {
    // With exceptions off, malformed text yields a discarded value, which the object check then
    // refuses.
    const nlohmann::json object = nlohmann::json::parse(json, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    const auto version = object.find("schemaVersion");
    const auto mode = object.find("mode");
    if (version == object.end() || !version->is_number_integer() || mode == object.end() || !mode->is_string()) return std::nullopt;
    for (const auto& [candidate, text] : kModes) {
        if (mode->get_ref<const std::string&>() == text) return LaunchAtLoginPreferenceState{version->get<std::int64_t>(), candidate};
    }
    return std::nullopt;
}

}  // namespace launch_at_login_preference_coding

}  // namespace corvane
