#pragma once

// Why the arbiter refuses new launch authority until the next authority
// advance: a session needed a fifth process instance, or more than eight
// candidates were staged.

namespace corvane {

enum class LaunchQuarantineReason { processOverflow, candidateOverflow };

}  // namespace corvane
