// The audio thread's rule, checked: while the plug-in runs process it does
// not allocate, free, lock, wait, sleep, yield or call the system.
//
// The fuzz targets link the module's objects with `--wrap` for every such
// function (the list is in CMakeLists.txt), so each call that module code
// makes lands in rt_guard.cpp first; there it counts when the calling thread
// is inside process, then goes on to the real function. Under
// AddressSanitizer its allocator hooks count allocations from anywhere else
// as well (a shared library called from process, for example).
#pragma once

namespace hv_test::rt {

// The calling thread enters and leaves process.
void enterAudio();
void leaveAudio();

// Calls counted inside process since reset(), and the first one's name.
int violations();
const char* firstViolation();
void reset();

// Proves the net catches each kind of call: makes one of each inside a
// pretend process and fails loudly unless every one was counted.
void selfTest();

}  // namespace hv_test::rt
