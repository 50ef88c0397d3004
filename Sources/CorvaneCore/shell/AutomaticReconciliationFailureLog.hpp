#pragma once

// How an automatic pass that threw is told in the layout log. A pass that
// ended as designed is information, since the next pass carries it on: the
// user's own click or key overtook it (its leases changed, a newer focus
// superseded it), management paused, its effects were withheld, the window
// it placed closed or did not answer, or the Desktop changed while it was
// read. A Desktop not known yet says nothing at all. Any other failure is
// an error.

#include <exception>

namespace corvane {

class Logger;

void logAutomaticReconciliationFailure(const Logger& layout, const std::exception_ptr& failure);

}  // namespace corvane
