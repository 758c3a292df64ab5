// The Linux module's entry and exit, as the host looks them up by name.
#include "module.h"
#include "platform.h"

// Main thread, right after the host loads the module. The handle is unused:
// the module finds its own file through vstEntry.
VST3_EXPORT bool ModuleEntry(void* sharedLibraryHandle) {
    (void)sharedLibraryHandle;
    return vstEntry();
}

// Main thread, after the host released the factory and before it unloads
// the module.
VST3_EXPORT bool ModuleExit() { return vstExit(); }
