#pragma once

namespace corvane {

// Caps what the allocator keeps cached for each thread, and has it hand free
// pages back to the system as they come free. Called first thing in main,
// before any thread starts; does nothing where the program runs on another
// allocator (the sanitizer builds).
void limitAllocatorCaches();

// For a thread that has nothing more to do: where its cache keeps much of
// its work's freed memory, hands that back to the allocator, and the
// allocator's free pages back to the system. Cheap when there is little to
// hand back. Does nothing on another allocator.
void settleAllocatorMemoryBeforeSleeping();

}  // namespace corvane
