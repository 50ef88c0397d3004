/*
 * Sorts stored exceptions by rethrowing them and seeing which handler matches, since a
 * std::exception_ptr gives no direct access to the type it holds.
 */
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

#include "CorvanePlatform/dispatch/DeterministicScheduler.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

bool isRuntimeInterruption(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const RuntimeFault&) {
        return true;
    } catch (const deterministic::SchedulerAbort&) {
        return true;
    } catch (...) {
        return false;
    }
}

void rethrowIfRuntimeInterruption(const std::exception_ptr& error) {
    // Null counts as no interruption, so it never reaches std::rethrow_exception, which requires a
    // non-null pointer.
    if (isRuntimeInterruption(error)) std::rethrow_exception(error);
}

}  // namespace corvane
