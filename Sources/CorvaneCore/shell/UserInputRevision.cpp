#include "CorvaneCore/shell/UserInputRevision.hpp"

namespace corvane {

bool UserInputRevision::countsAsUserInput(InputEventType type) {
    switch (type) {
        case InputEventType::leftMouseDown:
        case InputEventType::rightMouseDown:
        case InputEventType::otherMouseDown:
        case InputEventType::keyDown:
        case InputEventType::scrollWheel: return true;
        default: return false;
    }
}

void UserInputRevision::advance() {
    value_.withLock([](std::uint64_t& value) { value += 1; });
}

bool UserInputRevision::advance(InputEventType type) {
    if (!countsAsUserInput(type)) return false;
    advance();
    return true;
}

std::uint64_t UserInputRevision::current() const { return value_.snapshot(); }

}  // namespace corvane
