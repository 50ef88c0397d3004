#include "CorvaneCore/shell/AutomaticReconciliationFailureLog.hpp"

#include <string>

#include "CorvaneCore/autotile/AutomaticWorkRefusal.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/StaleDesktopObservation.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

namespace {

enum class AutomaticPassEnding { unknownDesktop, gaveWay, failed };

AutomaticPassEnding automaticPassEnding(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DesktopProfileError& error) {
        if (error.code() == DesktopProfileError::Code::unknownCurrentDesktopProfile) return AutomaticPassEnding::unknownDesktop;
        return isAutomaticWorkRefusal(error) || isStaleDesktopObservation(error) ? AutomaticPassEnding::gaveWay : AutomaticPassEnding::failed;
    } catch (const std::exception& error) {
        return isAutomaticWorkRefusal(error) ? AutomaticPassEnding::gaveWay : AutomaticPassEnding::failed;
    } catch (...) {
        return AutomaticPassEnding::failed;
    }
}

}  // namespace

void logAutomaticReconciliationFailure(const Logger& layout, const std::exception_ptr& failure) {
    switch (automaticPassEnding(failure)) {
        case AutomaticPassEnding::unknownDesktop: return;
        case AutomaticPassEnding::gaveWay: layout.info("[layout] Automatic reconciliation skipped: " + describeError(failure)); return;
        case AutomaticPassEnding::failed: layout.error("[layout] Automatic reconciliation failed: " + describeError(failure)); return;
    }
}

}  // namespace corvane
