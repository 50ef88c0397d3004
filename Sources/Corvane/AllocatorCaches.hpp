#pragma once

namespace corvane {

// Caps what the allocator keeps cached for each thread, and has it hand free
// pages back to the system as they come free. Called first thing in main,
// before any thread starts; does nothing where the program runs on another
// allocator (the sanitizer builds).
void limitAllocatorCaches();

// Hands what the calling thread's cache keeps of a burst's freed memory back
// to the allocator, and the allocator's free pages back to the system: for
// a thread that ran a burst of work and has nothing more to do. Does nothing
// on another allocator.
void releaseAllocatorMemoryAfterBurst();

}  // namespace corvane
