// A test copy of the module's lifetime code. It is linked from the same
// objects as the module, but exports the entry, the exit and the three
// globals that the real module keeps internal, so that a test can load it
// from a bundle tree of its own and read bindir and datadir.
//
// The link wraps the calls the entry makes to the system (dladdr, realpath,
// strdup, malloc, free): each wrapper but free's can be told to fail its next
// call, and the wrappers count the heap blocks the module holds, so a test
// can check that a failed entry leaves nothing allocated. The window onto the
// globals and the count, and the free wrapper, are shared with the Windows
// probe (probe_window.cpp).
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include "module.h"
#include "platform.h"
#include "probe_window.h"

extern "C" {
int __real_dladdr(const void* address, Dl_info* info);
char* __real_realpath(const char* path, char* resolved);
char* __real_strdup(const char* text);
void* __real_malloc(size_t size);
}

namespace {
enum { failNone, failDladdr, failRealpath, failStrdup, failMalloc };
int failNext = failNone;

bool takeFailure(int which) {
    if (failNext != which) return false;
    failNext = failNone;
    return true;
}
}  // namespace

extern "C" {
int __wrap_dladdr(const void* address, Dl_info* info) {
    return takeFailure(failDladdr) ? 0 : __real_dladdr(address, info);
}
char* __wrap_realpath(const char* path, char* resolved) {
    if (takeFailure(failRealpath)) return nullptr;
    char* result = __real_realpath(path, resolved);
    if (result && !resolved) hv_test::liveBlocks++;
    return result;
}
char* __wrap_strdup(const char* text) {
    if (takeFailure(failStrdup)) return nullptr;
    char* copy = __real_strdup(text);
    if (copy) hv_test::liveBlocks++;
    return copy;
}
void* __wrap_malloc(size_t size) {
    if (takeFailure(failMalloc)) return nullptr;
    void* block = __real_malloc(size);
    if (block) hv_test::liveBlocks++;
    return block;
}
}

VST3_EXPORT bool probeEntry() { return vstEntry(); }
VST3_EXPORT bool probeExit() { return vstExit(); }
// 1 dladdr, 2 realpath, 3 strdup, 4 malloc: that call fails once.
VST3_EXPORT void probeFailNext(int which) { failNext = which; }
