/*
 * Turns what the platform reports into the terms the event source works with. A notification name
 * is looked up in a fixed table, and a workspace notification's user info is searched for the
 * application it concerns. Both functions are stateless and answer an unknown input with an empty
 * result rather than an error.
 */
#include "CorvaneCore/events/ManagedWindowEventSourcePolicy.hpp"

#include "CorvanePlatform/Accessibility.hpp"

#include <array>
#include <utility>

namespace corvane::ManagedWindowEventSourcePolicy {

std::optional<ManagedWindowEventKind> eventKind(std::string_view notification) {
    using Kind = ManagedWindowEventKind;
    // Three names share windowVisibilityChanged, so the original notification cannot be told from
    // the resulting kind.
    static constexpr std::array<std::pair<std::string_view, Kind>, 8> kKinds{{
        {ax_notification::kWindowCreated, Kind::windowCreated},
        {ax_notification::kFocusedWindowChanged, Kind::focusedWindowChanged},
        {ax_notification::kMoved, Kind::windowMoved},
        {ax_notification::kResized, Kind::windowResized},
        {ax_notification::kUIElementDestroyed, Kind::windowDestroyed},
        {ax_notification::kTitleChanged, Kind::windowVisibilityChanged},
        {ax_notification::kWindowMiniaturized, Kind::windowVisibilityChanged},
        {ax_notification::kWindowDeminiaturized, Kind::windowVisibilityChanged},
    }};
    for (const auto& [name, kind] : kKinds) {
        if (name == notification) return kind;
    }
    return std::nullopt;
}

std::shared_ptr<RunningApplication> application(const Notification& notification) {
    const auto found = notification.userInfo.find(workspace_notification::kApplicationKey);
    if (found == notification.userInfo.end()) return nullptr;
    // get_if yields null for an entry of another type, where std::get would throw.
    const auto* application = std::get_if<std::shared_ptr<RunningApplication>>(&found->second);
    return application != nullptr ? *application : nullptr;
}

}  // namespace corvane::ManagedWindowEventSourcePolicy
