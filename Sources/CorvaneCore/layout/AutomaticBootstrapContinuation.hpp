#pragma once

// What the start-up's automatic passes carry from one to the next (model
// queue only): how many of its passes were asked for in a row after one that
// spent its whole write budget or wrote no frame, and whether the pass asked
// for after a start-up pass that wrote frames may still be asked for once
// more when it sees those frames as a burst of simultaneous moves, and how
// many of its passes refused their leases in a row were asked for again. The
// engine keeps it with whether the next pass goes on with the start-up; the
// planned automatic updates read and write it.

namespace corvane {

struct AutomaticBootstrapContinuation {
    int bootstrapContinuations = 0;
    bool bootstrapMayRetryAfterOwnWrites = false;
    int bootstrapLeaseRetries = 0;
};

}  // namespace corvane
