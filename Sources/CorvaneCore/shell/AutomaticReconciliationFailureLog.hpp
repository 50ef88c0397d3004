#pragma once

// How an automatic pass that threw is told in the layout log. A pass the
// user's own click or key overtook (its leases changed, a newer focus
// superseded it), one management paused, or one whose Desktop changed
// while it read it ended as designed: the next pass carries it on, so its
// line is information. A Desktop not known yet says nothing at all. Any
// other failure is an error.

#include <exception>

namespace corvane {

class Logger;

void logAutomaticReconciliationFailure(const Logger& layout, const std::exception_ptr& failure);

}  // namespace corvane
