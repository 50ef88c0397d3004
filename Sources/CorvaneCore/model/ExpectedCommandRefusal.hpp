#pragma once

// A user's command that the present state does not allow (nothing focused
// to move, management paused, another operation holding the gate, a newer
// focus transition or a Desktop change that took over) ends as the press
// should: its refusal text is the answer, logged as information. Anything
// else failed, and the user may have to act on it.

#include <exception>

namespace corvane {

bool isExpectedCommandRefusal(const std::exception& error);
bool isExpectedCommandRefusal(const std::exception_ptr& error);

}  // namespace corvane
