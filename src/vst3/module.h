// Module lifetime: the entry count and the two directories that the first
// entry derives from the module file's own location.
#pragma once

#include <stdint.h>

extern int32_t refs;    // successful entries not yet matched by an exit
extern char* bindir;    // directory of the module file, no trailing separator
extern char* datadir;   // the bundle's Contents/Resources directory

// Linux and macOS, main thread: the shared entry and exit steps behind
// ModuleEntry / bundleEntry and ModuleExit / bundleExit.
bool vstEntry();
bool vstExit();

// Main thread (the entry): printf into a new heap string; the caller frees
// it. Null when out of memory.
char* x_asprintf(const char* format, ...);
