/*
 * Keeps the tokens of two notification centres in two lists behind one lock, so that stop can swap
 * both for empty ones in a single step and then unregister from its own copy.
 */
#include "CorvaneCore/workspace/WorkspaceObserverLifecycle.hpp"

#include <utility>

namespace corvane {

// Sharing ownership keeps both centres alive for as long as stop may need them.
WorkspaceObserverLifecycle::WorkspaceObserverLifecycle(std::shared_ptr<NotificationCenter> workspaceCenter,
                                                       std::shared_ptr<NotificationCenter> defaultCenter)
    : workspaceCenter_(std::move(workspaceCenter)), defaultCenter_(std::move(defaultCenter)) {}

void WorkspaceObserverLifecycle::addWorkspaceToken(NotificationObserverToken token) {
    tokens_.withLock([&](Tokens& tokens) { tokens.workspaceTokens.push_back(token); });
}

void WorkspaceObserverLifecycle::addApplicationToken(NotificationObserverToken token) {
    tokens_.withLock([&](Tokens& tokens) { tokens.applicationTokens.push_back(token); });
}

void WorkspaceObserverLifecycle::stop() {
    // Taken out first: removing an observer may wait for its centre, which
    // must not happen under this lock.
    const Tokens taken = tokens_.withLock([](Tokens& tokens) { return std::exchange(tokens, Tokens{}); });
    // A token added from here on lands in the fresh lists and stays registered until another stop.
    for (const auto token : taken.workspaceTokens) workspaceCenter_->removeObserver(token);
    for (const auto token : taken.applicationTokens) defaultCenter_->removeObserver(token);
}

}  // namespace corvane
