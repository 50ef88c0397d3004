#pragma once

// Two pure rules of the window event source, shared with the auto-tile
// controller's own workspace observers.

#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/Notifications.hpp"

#include <memory>
#include <optional>
#include <string_view>

namespace corvane::ManagedWindowEventSourcePolicy {

// The kind of event an Accessibility notification becomes; none for any
// other name. Names are compared exactly, letter case included.
std::optional<ManagedWindowEventKind> eventKind(std::string_view notification);

// The running application a workspace notification carries under the
// workspace's application key; null when the user info has no such entry or
// holds something else there.
std::shared_ptr<RunningApplication> application(const Notification& notification);

}  // namespace corvane::ManagedWindowEventSourcePolicy
