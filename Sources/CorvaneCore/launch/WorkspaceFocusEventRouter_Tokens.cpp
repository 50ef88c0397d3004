// Auto-tile's activation tokens, remembered by the intent they belong to so
// that a confirmed fast enrollment resolves that intent and a dropped one
// forgets it; tokens in the router's own maps live at most the handoff
// lifetime.

#include <algorithm>
#include <vector>

#include "CorvaneCore/launch/WorkspaceFocusEventRouter.hpp"

namespace corvane {

// Keeps two maps in step, from intent to token and from token back to intent, so either can be
// looked up directly. A parked route carries its own map from intent to token with no reverse, so
// lookups there by token scan it. Lookups try the parked route first and then the shared maps.
// Resolving an intent forgets it everywhere, while discarding a token leaves the intent itself
// unresolved.
void WorkspaceFocusEventRouter::rememberActivationToken(const AutomaticActivationToken& token, const Uuid& intentID) {
    // An intent holds one token: its earlier token's reverse entry goes.
    if (const auto previous = shared_.activationTokensByIntentID.find(intentID); previous != shared_.activationTokensByIntentID.end()) {
        // If it stayed, the old token's id would still lead to this intent, and discarding the old
        // token would remove the new one.
        shared_.intentIDsByActivationID.erase(previous->second.id);
    }
    shared_.activationTokensByIntentID[intentID] = token;
    shared_.intentIDsByActivationID[token.id] = intentID;
}

void WorkspaceFocusEventRouter::removeActivationToken(const Uuid& intentID) {
    if (const auto found = shared_.activationTokensByIntentID.find(intentID); found != shared_.activationTokensByIntentID.end()) {
        // The reverse entry goes first, because its key is read from the entry erased next.
        shared_.intentIDsByActivationID.erase(found->second.id);
        shared_.activationTokensByIntentID.erase(found);
        return;
    }
    // Without a forward entry the token id is unknown, so the reverse map is searched by value.
    const auto reverse = std::ranges::find_if(shared_.intentIDsByActivationID, [&](const auto& entry) { return entry.second == intentID; });
    if (reverse != shared_.intentIDsByActivationID.end()) shared_.intentIDsByActivationID.erase(reverse);
}

void WorkspaceFocusEventRouter::purgeExpiredActivationTokens() {
    const double purgedAt = now();
    // Expired ids are collected first because removal erases from the map being walked.
    std::vector<Uuid> expired;
    for (const auto& [intentID, token] : shared_.activationTokensByIntentID) {
        const double age = purgedAt - token.createdAtUptime;
        // By default a token made at 10.0 is kept at 11.5 and dropped at 11.6. One dated later
        // than the clock is dropped too. Tokens held by a parked route are not checked.
        if (age < 0 || age > lifetimes_.handoffLifetime) expired.push_back(intentID);
    }
    for (const Uuid& intentID : expired) removeActivationToken(intentID);
}

std::optional<AutomaticActivationToken> WorkspaceFocusEventRouter::activationToken(const ExternalActivationIntent& intent) {
    purgeExpiredActivationTokens();
    if (withheldRoute_) {
        if (const auto found = withheldRoute_->activationTokensByIntentID.find(intent.id); found != withheldRoute_->activationTokensByIntentID.end()) {
            return found->second;
        }
    }
    if (const auto found = shared_.activationTokensByIntentID.find(intent.id); found != shared_.activationTokensByIntentID.end()) return found->second;
    return std::nullopt;
}

void WorkspaceFocusEventRouter::resolveIntent(const AutomaticActivationToken& forActivation) {
    if (withheldRoute_) {
        for (const auto& [intentID, token] : withheldRoute_->activationTokensByIntentID) {
            if (token.id == forActivation.id) {
                // The id is copied because the call erases the entry it refers to. The loop must
                // end right after, as its iterator is then invalid.
                const Uuid resolved = intentID;
                resolveIntent(resolved);
                return;
            }
        }
    }
    if (const auto found = shared_.intentIDsByActivationID.find(forActivation.id); found != shared_.intentIDsByActivationID.end()) {
        const Uuid resolved = found->second;
        resolveIntent(resolved);
    }
}

// An id unknown to the maps is harmless here, as erasing a missing key does nothing.
void WorkspaceFocusEventRouter::resolveIntent(const Uuid& id) {
    c_.tracker->resolve(id);
    if (withheldRoute_) withheldRoute_->activationTokensByIntentID.erase(id);
    removeActivationToken(id);
    if (shared_.preSpaceActivationIntent && shared_.preSpaceActivationIntent->id == id) {
        shared_.preSpaceActivationIntent.reset();
        // Ends the wait tied to this intent, so its timer later finds no match and cannot report
        // the activation again.
        shared_.deferredActivationToken.reset();
    }
}

void WorkspaceFocusEventRouter::discardActivation(const AutomaticActivationToken& token) {
    if (withheldRoute_) {
        std::erase_if(withheldRoute_->activationTokensByIntentID, [&](const auto& entry) { return entry.second.id == token.id; });
        return;
    }
    if (const auto found = shared_.intentIDsByActivationID.find(token.id); found != shared_.intentIDsByActivationID.end()) {
        // Copied because removal erases the entry that holds it.
        const Uuid intentID = found->second;
        removeActivationToken(intentID);
    }
}

// More than a lookup: an intent older than the handoff lifetime, or dated later than the clock, is
// removed along with its token. The result is a copy, so callers may clear the stored intent and
// go on using it.
std::optional<ExternalActivationIntent> WorkspaceFocusEventRouter::recentPreSpaceActivationIntent() {
    if (!shared_.preSpaceActivationIntent) return std::nullopt;
    const double age = now() - shared_.preSpaceActivationIntent->createdAtUptime;
    if (age >= 0 && age <= lifetimes_.handoffLifetime) return shared_.preSpaceActivationIntent;
    removeActivationToken(shared_.preSpaceActivationIntent->id);
    shared_.preSpaceActivationIntent.reset();
    return std::nullopt;
}

}  // namespace corvane
