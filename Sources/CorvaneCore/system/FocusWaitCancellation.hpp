#pragma once

// Ending the waits on focus completions that no verdict can reach any more:
// those of a superseded or ended transition, of a replaced or refused
// request, and all of them when focus recovery is dropped.

#include <memory>
#include <vector>

namespace corvane {

class DispatchQueue;
class FocusCompletion;

// Resolves every completion false in a block of the focus queue's own, not
// in the sync that decided it. That sync may come from the main thread, and
// a waiter on the model queue (itself inside a hot key's sync) must never
// wait for a signal from a queue ranked above its own, which may be waiting
// for it in turn; the focus queue ranks below every waiter. Called on the
// focus queue, the block runs right after the deciding sync and before any
// later request, and none of these completions can be resolved true in
// between, so every waiter still gets false, only from the focus queue.
void cancelFocusWaits(DispatchQueue& focusQueue, std::vector<std::shared_ptr<FocusCompletion>> completions);

}  // namespace corvane
