#pragma once

// When the last successful update check ran, kept in the user defaults so
// that the automatic check runs at most once a day across launches.

#include <memory>

namespace corvane {

class UserDefaults;

class UpdateCheckStateStore {
public:
    static constexpr const char* defaultsKey = "lastSuccessfulAutomaticUpdateCheck";
    // The stored value counts seconds from 2001-01-01, as dates do in the
    // defaults; callers speak seconds since 1970.
    static constexpr double secondsFrom1970To2001 = 978'307'200;

    explicit UpdateCheckStateStore(std::shared_ptr<UserDefaults> defaults);

    // True without a stored date (or with another kind of value), when the
    // stored date is at least `interval` back, or when it lies more than
    // `interval` ahead: a clock once set far ahead must not stop checks for
    // years.
    bool shouldCheck(double nowSince1970, double interval) const;
    void recordSuccessfulCheck(double nowSince1970);

private:
    std::shared_ptr<UserDefaults> defaults_;
};

}  // namespace corvane
