// The ways a bad module misbehaves, for the bad VST 3 and CLAP modules: the
// build names one of HV_CRASH_AT_LOAD (a constructor that writes through a
// null pointer), HV_CRASH_IN_FACTORY, HV_HANG (the call never returns, nor
// does the process it starts), HV_PRINT (the call writes to standard
// output, then answers) and HV_LEAK (the call takes memory it never gives
// back, then answers), or none. Each module calls these where its format
// first hands control to it.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

#if defined(HV_CRASH_AT_LOAD) || defined(HV_CRASH_IN_FACTORY)
int* volatile nowhere = nullptr;
#endif
#if defined(HV_LEAK)
void* volatile lastTaken = nullptr;
#endif

#if defined(HV_CRASH_AT_LOAD)
__attribute__((constructor)) void crashWhenLoaded() { *nowhere = 1; }
#endif

// HV_HANG and HV_PRINT.
inline void misbehaveWhenStarted() {
#if defined(HV_HANG)
    // With a process of its own that hangs too, as a module's helper would.
    fork();
    for (;;) sleep(1);
#elif defined(HV_PRINT)
    printf("bad module: a message on standard output\n");
#endif
}

// HV_CRASH_IN_FACTORY and HV_LEAK.
inline void misbehaveWhenAskedForTheFactory() {
#if defined(HV_CRASH_IN_FACTORY)
    *nowhere = 1;
#elif defined(HV_LEAK)
    // Through a volatile pointer, so that the compiler keeps the allocation.
    lastTaken = malloc(256 * 1024);
    memset(lastTaken, 1, 256 * 1024);
    lastTaken = nullptr;
#endif
}

}  // namespace
