/*
 * Sorts an error into refusals that the present state explains and failures, first by its dynamic
 * type and, for three of the types, by its code or case too. The overload for a held exception
 * passes it to the one taking a reference, so the rules live in one place. An error type that is
 * not tested here counts as a failure.
 */
#include "CorvaneCore/model/ExpectedCommandRefusal.hpp"

#include <variant>

#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/model/DesktopLayerError.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ExplicitLayoutAdmissionError.hpp"
#include "CorvaneCore/model/ManagementPausedError.hpp"
#include "CorvaneCore/model/SupersededOperation.hpp"
#include "CorvaneCore/model/UndoOperationError.hpp"
#include "CorvaneCore/model/WindowError.hpp"

namespace corvane {

namespace {

bool isTakenOverByNewerWork(const DesktopProfileError& error) {
    return error.code() == DesktopProfileError::Code::focusTransitionSuperseded ||
           error.code() == DesktopProfileError::Code::activeSpaceChangedDuringObservation;
}

bool namesNothingToActOn(const WindowError& error) {
    return std::holds_alternative<WindowError::NoFocusedWindow>(error.error()) || std::holds_alternative<WindowError::NoFocusedApplication>(error.error());
}

}  // namespace

bool isExpectedCommandRefusal(const std::exception& error) {
    // The first matching type decides: a DesktopProfileError with another code returns false here
    // and never reaches the later tests. The pointer form of dynamic_cast yields null on a
    // mismatch instead of throwing.
    if (const auto* profile = dynamic_cast<const DesktopProfileError*>(&error)) return isTakenOverByNewerWork(*profile);
    if (const auto* window = dynamic_cast<const WindowError*>(&error)) return namesNothingToActOn(*window);
    if (const auto* layer = dynamic_cast<const DesktopLayerError*>(&error)) return layer->code() == DesktopLayerError::Code::staleActivationRequest;
    // The undo slot only ever refuses: nothing to undo, or its windows or
    // Desktop moved on; the windows stay as they are.
    return dynamic_cast<const ManagementPausedError*>(&error) != nullptr || dynamic_cast<const ExplicitLayoutAdmissionError*>(&error) != nullptr ||
           dynamic_cast<const CommandPaletteSessionError*>(&error) != nullptr || dynamic_cast<const UndoOperationError*>(&error) != nullptr;
}

bool isExpectedCommandRefusal(const std::exception_ptr& error) {
    return heldErrorSatisfies(error, [](const std::exception& thrown) { return isExpectedCommandRefusal(thrown); });
}

}  // namespace corvane
