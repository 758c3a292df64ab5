// Counts the heap calls (malloc, calloc, realloc, free and the aligned
// allocators) that the calling thread makes while counting is armed. The
// allocator entries are defined in this test binary and forward to the C
// library's own; the loaded module binds to them like any other caller.
#pragma once

namespace hv_test::alloc_counter {

void arm();      // starts counting on the calling thread, from 0
long disarm();   // stops counting on the calling thread; returns the count

}  // namespace hv_test::alloc_counter
