// The window manager's own fallback after a closure: when the focused
// window closes, the window manager activates a window of its choosing, and
// may report it late, behind the closure's own work. With no key or button
// pressed since the close, that activation is no choice of the user's: the
// closure withholds it and goes on to focus its successor. A focus key that
// ends the closure before it claimed still finds that window no choice of
// the user's, heard or not yet: the key starts where the user was, in the
// closed window's WorkArea.

#include <algorithm>

#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"

namespace corvane {

namespace {

// A window of the closing Desktop, as the closure recorded its WorkAreas' fronts.
bool isOnClosingDesktop(const NativeWindowIdentity& nativeIdentity, const WindowClosureLease& lease) {
    const auto found = lease.fallbackRestorationStates.find(nativeIdentity);
    return found != lease.fallbackRestorationStates.end() && (!found->second.profileID || *found->second.profileID == lease.profileID);
}

// The successor a plan or transaction of that closed window chose: its
// activation is the closure's own work.
bool isClosureSuccessor(const NativeWindowIdentity& nativeIdentity, const NativeWindowIdentity& destroyed,
                        const WindowClosureFocusCoordinator::State& state) {
    const bool ofPlan = std::any_of(state.preflightPlansByID.begin(), state.preflightPlansByID.end(), [&](const auto& each) {
        return each.second.token.destroyedNativeIdentity == destroyed && each.second.successorNativeIdentity == nativeIdentity;
    });
    return ofPlan || std::any_of(state.transactionsByID.begin(), state.transactionsByID.end(), [&](const auto& each) {
               return each.second.lease.destroyedNativeIdentity == destroyed && each.second.successorNativeIdentity == nativeIdentity;
           });
}

}  // namespace

std::optional<UserInputMark> WindowClosureFocusCoordinator::currentUserInput() const {
    if (!userInput_) return std::nullopt;
    return userInput_();
}

// The press that closed a window is often taken in after the window's end
// was seen (input and window events reach the program by separate ways): a
// press that happened no later than the close, allowing the ordering
// tolerance, is not one made since.
bool WindowClosureFocusCoordinator::userHasNotActedSince(std::optional<std::uint64_t> revisionAtClose, double closedAtUptime,
                                                         const UserInputMark& userInput) const {
    if (!revisionAtClose) return false;
    if (*revisionAtClose == userInput.revision) return true;
    return userInput.latestInputUptime && *userInput.latestInputUptime <= closedAtUptime + configuration_.eventOrderingTolerance;
}

bool WindowClosureFocusCoordinator::isWindowManagersClosureFallback(const NativeWindowIdentity& nativeIdentity) const {
    const auto input = currentUserInput();
    if (!input) return false;
    const double now = clock_->uptime();
    return state_.withLock([&](const State& state) { return isWindowManagersFallbackUnderLock(nativeIdentity, input, now, state); });
}

bool WindowClosureFocusCoordinator::withholdWindowManagersClosureFallback(const NativeWindowIdentity& nativeIdentity) {
    const auto input = currentUserInput();
    if (!input) return false;
    const double now = clock_->uptime();
    return state_.withLock([&](State& state) {
        if (!isWindowManagersFallbackUnderLock(nativeIdentity, input, now, state)) return false;
        for (auto& [identity, entry] : state.reservationsByIdentity) {
            if (reservationWithholdsWindowManagersFallback(entry, nativeIdentity, *input, now, state)) entry.withheldWindowManagersFallback = nativeIdentity;
        }
        return true;
    });
}

bool WindowClosureFocusCoordinator::reservationWithholdsWindowManagersFallback(const ReservationEntry& entry, const NativeWindowIdentity& nativeIdentity,
                                                                               const UserInputMark& userInput, double now, const State& state) const {
    const WindowClosurePreflightReservation& token = entry.token;
    const auto& baseline = token.baseline;
    return now < token.deadlineUptime && token.knownIntentRevision == state.knownIntentRevision &&
           userHasNotActedSince(token.userInputRevision, token.destructionObservedAtUptime, userInput) && baseline &&
           baseline->focusedNativeIdentity == token.nativeIdentity && nativeIdentity != token.nativeIdentity &&
           baseline->canonicalNativeIdentities.contains(nativeIdentity) && !isClosureSuccessor(nativeIdentity, token.nativeIdentity, state);
}

bool WindowClosureFocusCoordinator::keepsClosedPlaceAtIntent(const WindowClosurePreflightReservation& token, double now) {
    return now < token.deadlineUptime && token.baseline && token.baseline->focusedNativeIdentity == token.nativeIdentity;
}

bool WindowClosureFocusCoordinator::isInClosedPlace(const WindowClosurePreflightReservation& token, const NativeWindowIdentity& window,
                                                    const std::string& profileID, const WorkspaceProfileRevision& profileRevision) {
    const auto& baseline = token.baseline;
    return baseline->profileID == profileID && baseline->profileRevision == profileRevision && window.process != token.nativeIdentity.process &&
           baseline->canonicalNativeIdentities.contains(window);
}

void WindowClosureFocusCoordinator::recordFocusedPlaceClosedBeforeIntent(const ReservationEntry& entry, double now, State& state) {
    if (keepsClosedPlaceAtIntent(entry.token, now)) state.focusedPlacesClosedBeforeIntent.push_back(entry.token);
}

bool WindowClosureFocusCoordinator::isFocusedInClosedPlace(const NativeWindowIdentity& window, const std::string& profileID,
                                                           const WorkspaceProfileRevision& profileRevision, double now, const State& state) const {
    return std::any_of(state.focusedPlacesClosedBeforeIntent.begin(), state.focusedPlacesClosedBeforeIntent.end(), [&](const WindowClosurePreflightReservation& token) {
        return now < token.deadlineUptime && isInClosedPlace(token, window, profileID, profileRevision);
    });
}

void WindowClosureFocusCoordinator::installWindowManagersFallbackSuppression(const ReservationEntry& entry, State& state) {
    const auto& baseline = entry.token.baseline;
    if (!entry.withheldWindowManagersFallback || !baseline) return;
    const NativeWindowIdentity& fallback = *entry.withheldWindowManagersFallback;
    const auto front = baseline->fallbackRestorationStates.find(fallback);
    state.passiveFallbackSuppressionsByProfileID.insert_or_assign(
        baseline->profileID, PassiveFallbackSuppression{.fallbackNativeIdentity = fallback,
                                                        .destroyedNativeIdentity = entry.token.nativeIdentity,
                                                        .sourceProfileID = baseline->profileID,
                                                        .sourceProfileRevision = baseline->profileRevision,
                                                        .sourceWorkAreaID = baseline->workAreaID,
                                                        .fallbackWorkAreaID = front != baseline->fallbackRestorationStates.end() ? front->second.workAreaID
                                                                                                                                  : baseline->workAreaID,
                                                        .admittedIntentRevision = entry.token.knownIntentRevision});
    state.focusEpoch += 1;
}

bool WindowClosureFocusCoordinator::isWindowManagersFallbackUnderLock(const NativeWindowIdentity& nativeIdentity,
                                                                      const std::optional<UserInputMark>& userInput, double now,
                                                                      const State& state) const {
    if (state.isShuttingDown || !userInput) return false;
    const bool reserved = std::any_of(state.reservationsByIdentity.begin(), state.reservationsByIdentity.end(), [&](const auto& each) {
        return reservationWithholdsWindowManagersFallback(each.second, nativeIdentity, *userInput, now, state);
    });
    if (reserved) return true;
    return std::any_of(state.transactionsByID.begin(), state.transactionsByID.end(), [&](const auto& each) {
        const TransactionRecord& record = each.second;
        const WindowClosureLease& lease = record.lease;
        return !record.terminalSignaled && leaseIsHeld(lease, state) && now <= lease.deadlineUptime &&
               record.knownIntentRevision == state.knownIntentRevision &&
               userHasNotActedSince(lease.userInputRevisionAtClose, lease.startedAtUptime, *userInput) &&
               nativeIdentity != lease.destroyedNativeIdentity && !isClosureSuccessor(nativeIdentity, lease.destroyedNativeIdentity, state) &&
               isOnClosingDesktop(nativeIdentity, lease);
    });
}

}  // namespace corvane
