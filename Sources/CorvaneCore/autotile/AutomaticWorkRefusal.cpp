#include "CorvaneCore/autotile/AutomaticWorkRefusal.hpp"

#include "CorvaneCore/model/ManagementPausedError.hpp"
#include "CorvaneCore/model/SupersededOperation.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/workspace/AutomaticEffectExecutor.hpp"

#include <optional>
#include <variant>

namespace corvane {

namespace {

// A write that found its window gone (it closed while it was being
// placed), or whose window did not answer in time (its application or the
// window manager busy): the next pass tries again if there is a window.
bool windowWentAwayOrDidNotAnswer(const std::exception& error) {
    const auto* windowError = dynamic_cast<const WindowError*>(&error);
    const auto* refused = windowError ? std::get_if<WindowError::CannotMoveWindow>(&windowError->error()) : nullptr;
    if (!refused) return false;
    const auto passing = [](const std::optional<AXError>& result) { return result == AXError::invalidUIElement || result == AXError::cannotComplete; };
    return passing(refused->diagnostics.positionError) || passing(refused->diagnostics.sizeError);
}

}  // namespace

bool isAutomaticWorkRefusal(const std::exception& error) {
    return dynamic_cast<const AutomaticEffectExecutor::Failure*>(&error) != nullptr || dynamic_cast<const ManagementPausedError*>(&error) != nullptr ||
           isSupersededOperation(error) || windowWentAwayOrDidNotAnswer(error);
}

}  // namespace corvane
