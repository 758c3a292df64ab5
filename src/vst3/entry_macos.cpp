// Module entry and exit on macOS: the host calls bundleEntry after loading
// the bundle and bundleExit before unloading it. Both share their steps with
// the Linux entry (vstEntry, vstExit); the host's bundle reference is not used.
#include "module.h"
#include "platform.h"

// Main thread, once per host load; nested entries only count.
VST3_EXPORT bool bundleEntry(void* /*bundleRef*/) {
    return vstEntry();
}

// Main thread; false on the exit that ends the last entry.
VST3_EXPORT bool bundleExit() {
    return vstExit();
}
