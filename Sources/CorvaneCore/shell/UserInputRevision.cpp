/*
 * Counts user input and keeps the time of the latest one. Both advance functions end in record,
 * which changes count and time under one lock.
 */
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

void UserInputRevision::advance() { record(std::nullopt); }

bool UserInputRevision::advance(InputEventType type, std::optional<double> happenedAtUptime) {
    if (!countsAsUserInput(type)) return false;
    record(happenedAtUptime);
    return true;
}

void UserInputRevision::record(std::optional<double> happenedAtUptime) {
    value_.withLock([&](UserInputMark& mark) {
        mark.revision += 1;
        // An input without a time clears the earlier time, so a stored time always belongs to the
        // last input counted.
        mark.latestInputUptime = happenedAtUptime;
    });
}

std::uint64_t UserInputRevision::current() const { return value_.snapshot().revision; }

UserInputMark UserInputRevision::mark() const { return value_.snapshot(); }

}  // namespace corvane
