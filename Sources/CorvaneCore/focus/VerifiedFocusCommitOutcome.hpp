#pragma once

namespace corvane {

// How a verified focus commit ended: refused; accepted with the model
// already showing that focus (the baseline was still recorded); or the
// model and its baseline committed.
enum class VerifiedFocusCommitOutcome {
    exactObservationRejected,
    exactObservationVerifiedModelAlreadyCurrent,
    modelAndBaselineCommitted,
};

// The case name, for traces.
inline const char* caseName(VerifiedFocusCommitOutcome outcome) {
    switch (outcome) {
        case VerifiedFocusCommitOutcome::exactObservationRejected:
            return "exactObservationRejected";
        case VerifiedFocusCommitOutcome::exactObservationVerifiedModelAlreadyCurrent:
            return "exactObservationVerifiedModelAlreadyCurrent";
        case VerifiedFocusCommitOutcome::modelAndBaselineCommitted:
            return "modelAndBaselineCommitted";
    }
    return "exactObservationRejected";
}

}  // namespace corvane
