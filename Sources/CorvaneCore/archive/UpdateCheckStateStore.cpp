/*
 * Decides from one stored date whether an update check is due.
 */
#include "CorvaneCore/archive/UpdateCheckStateStore.hpp"

#include <cmath>
#include <utility>

#include "CorvanePlatform/Storage.hpp"

namespace corvane {

UpdateCheckStateStore::UpdateCheckStateStore(std::shared_ptr<UserDefaults> defaults) : defaults_(std::move(defaults)) {}

bool UpdateCheckStateStore::shouldCheck(double nowSince1970, double interval) const {
    const auto stored = defaults_->doubleValue(defaultsKey);
    // NaN would make both comparisons below false and so report no check due.
    if (!stored || !std::isfinite(*stored)) {
        return true;
    }
    // With an interval of 86,400, a stored date 3,600 s ahead gives -3,600 and no check; one
    // 90,000 s ahead gives a check.
    const double elapsed = nowSince1970 - (*stored + secondsFrom1970To2001);
    return elapsed >= interval || -elapsed > interval;
}

void UpdateCheckStateStore::recordSuccessfulCheck(double nowSince1970) { defaults_->setDouble(defaultsKey, nowSince1970 - secondsFrom1970To2001); }

}  // namespace corvane
