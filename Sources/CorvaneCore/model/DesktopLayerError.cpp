/*
 * Composes the user's sentence once, when the error is constructed, and stores it so that what()
 * can return a pointer without building a string.
 */
#include "CorvaneCore/model/DesktopLayerError.hpp"

#include <utility>

namespace corvane {
namespace {

std::string describe(DesktopLayerError::Code code, const std::string& name) {
    using Code = DesktopLayerError::Code;
    switch (code) {
        case Code::duplicateName:
            return "This Desktop already has a layer named \u201C" + name + "\u201D.";
        case Code::emptyName:
            return "A layer name can't be empty.";
        case Code::nameTooLong:
            return "A layer name can be at most " + std::to_string(kMaximumLayerNameLength) + " characters.";
        case Code::unknownLayer:
            return "That layer no longer exists on this Desktop.";
        case Code::staleActivationRequest:
            return "The layer switch was superseded.";
        case Code::cannotDeleteMain:
            return "The Main layer can't be deleted.";
        case Code::invalidLayerOrder:
            return "The layers changed. Review the list and try again.";
    }
    // Only a value outside the enum gets here, and its description is empty.
    return {};
}

}  // namespace

// Members are initialised in declaration order, so describe() reads name_ after it has been
// filled; `name` itself is already moved from by then.
DesktopLayerError::DesktopLayerError(Code code, std::string name) : code_(code), name_(std::move(name)), description_(describe(code_, name_)) {}

}  // namespace corvane
