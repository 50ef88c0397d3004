#pragma once

// The applications the user excluded from management. One store exists per
// process; every read takes the store's lock and is safe from any thread.

#include <set>
#include <string>
#include <string_view>

namespace corvane {

class UserAppExclusionStore {
public:
    virtual ~UserAppExclusionStore() = default;

    // Exact match; the empty identifier never matches.
    virtual bool contains(std::string_view bundleIdentifier) const = 0;
    virtual std::set<std::string> bundleIdentifiers() const = 0;
};

}  // namespace corvane
