#pragma once

namespace corvane {

// Caps what the allocator keeps cached for each thread. Called first thing in
// main, before any thread starts; does nothing where the program runs on
// another allocator (the sanitizer builds).
void limitAllocatorThreadCaches();

}  // namespace corvane
