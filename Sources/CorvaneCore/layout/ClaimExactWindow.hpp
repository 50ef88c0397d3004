#pragma once

#include <functional>
#include <optional>

namespace corvane {

struct AutomaticWindowKey;
struct NativeWindowIdentity;

// Asked by the enrollment before it takes ownership of a window: may this
// attempt own exactly this window? False is a refusal to own it.
using ClaimExactWindow = std::function<bool(const AutomaticWindowKey&, const std::optional<NativeWindowIdentity>&)>;

}  // namespace corvane
