#pragma once

// A command whose commit the model's own check refused changed nothing. A
// log line alone would leave the user's key or choice unanswered, so the
// user is told what did not happen and that trying again is safe.

#include <exception>
#include <string>
#include <string_view>

#include "CorvaneCore/workspace/WorkspaceStateStoreCommitError.hpp"

namespace corvane {

inline constexpr std::string_view kRefusedModelCommitExplanation =
    "Corvane's records of the windows were out of step, so nothing was changed. Try again.";

inline bool isRefusedModelCommit(const std::exception& error) { return dynamic_cast<const WorkspaceStateStoreCommitError*>(&error) != nullptr; }

// What did not happen (a whole sentence, "The layout could not be set."),
// then why and what to do.
inline std::string refusedModelCommitNotice(std::string_view whatDidNotHappen) {
    return std::string(whatDidNotHappen) + " " + std::string(kRefusedModelCommitExplanation);
}

}  // namespace corvane
