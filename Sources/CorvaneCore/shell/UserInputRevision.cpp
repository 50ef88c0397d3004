#include "CorvaneCore/shell/UserInputRevision.hpp"

namespace corvane {

bool UserInputRevision::countsAsUserInput(EventType type) {
    switch (type) {
        case EventType::leftMouseDown:
        case EventType::rightMouseDown:
        case EventType::otherMouseDown:
        case EventType::keyDown:
        case EventType::scrollWheel: return true;
        default: return false;
    }
}

void UserInputRevision::advance() {
    value_.withLock([](std::uint64_t& value) { value += 1; });
}

bool UserInputRevision::advance(EventType type) {
    if (!countsAsUserInput(type)) return false;
    advance();
    return true;
}

std::uint64_t UserInputRevision::current() const { return value_.snapshot(); }

}  // namespace corvane
