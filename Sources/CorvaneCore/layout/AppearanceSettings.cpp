/*
 * Tells whether a set of appearance settings lies within its limits, without correcting anything.
 */
#include "CorvaneCore/layout/AppearanceSettings.hpp"

#include <cmath>

namespace corvane {

namespace {

// Negative zero compares equal to zero, so it passes.
bool isUnitComponent(double value) { return std::isfinite(value) && value >= 0 && value <= 1; }

}  // namespace

bool AppearanceSettings::isValid() const {
    // Limits are inclusive: a colour component of 1.0 passes, while 1.01, NaN and infinity fail.
    // One value out of range rejects the whole set.
    return isUnitComponent(customBorderColor.red) && isUnitComponent(customBorderColor.green) && isUnitComponent(customBorderColor.blue) &&
           windowGap >= 0 && windowGap <= kMaximumWindowGap && findWindowMaximumVisibleResults >= kMinimumFindWindowResults &&
           findWindowMaximumVisibleResults <= kMaximumFindWindowResults;
}

}  // namespace corvane
