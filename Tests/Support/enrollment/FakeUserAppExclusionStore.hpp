/*
 * Keeps the excluded bundle identifiers in one locked set, so a test can change them while other
 * threads ask.
 */
#pragma once

// An exclusion store holding the bundle identifiers a test gives it.

#include "CorvaneCore/system/UserAppExclusionStore.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <utility>

namespace corvane::testing {

class FakeUserAppExclusionStore final : public UserAppExclusionStore {
public:
    void setBundleIdentifiers(std::set<std::string> identifiers) {
        // Replaces the whole set; identifiers from an earlier call are dropped.
        identifiers_.withLock([&](std::set<std::string>& current) { current = std::move(identifiers); });
    }

    bool contains(std::string_view bundleIdentifier) const override {
        // An empty identifier never matches, even if the test put one in the set.
        if (bundleIdentifier.empty()) return false;
        return identifiers_.withLock([&](const std::set<std::string>& current) { return current.contains(std::string(bundleIdentifier)); });
    }
    std::set<std::string> bundleIdentifiers() const override { return identifiers_.snapshot(); }

private:
    StateLocked<std::set<std::string>> identifiers_{{}, "fake-user-app-exclusion-store"};
};

}  // namespace corvane::testing
