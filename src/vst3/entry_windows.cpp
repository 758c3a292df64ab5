// Module entry and exit on Windows: the system loader calls DllMain when it
// maps the DLL into the host (process attach) and when it unmaps it
// (process detach), once each per process. The attach derives the module's
// own directory and the bundle's resources directory.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "module.h"
#include "platform.h"

namespace {

// Process attach (loader thread, under the loader lock): the Windows entry steps.
BOOL moduleAttach() {
    if (refs != 0) {
        refs++;
        return TRUE;
    }
    // The address of one of our own variables names our module; the handle
    // comes back without a reference of its own.
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCSTR)&bindir, &self))
        return FALSE;
    char path[MAX_PATH];
    if (GetModuleFileNameA(self, path, MAX_PATH) == 0) return FALSE;

    // …\Contents\x86_64-win\hv_example_fx_lp1.vst3 -> …\Contents\x86_64-win
    char* cut = strrchr(path, '\\');
    if (cut) *cut = 0;
    size_t binLength = strlen(path);
    bindir = (char*)malloc(binLength + 1);
    if (!bindir) return FALSE;
    memcpy(bindir, path, binLength + 1);

    // …\Contents\x86_64-win -> …\Contents, then …\Contents\Resources
    static const char resources[] = "\\Resources";
    cut = strrchr(path, '\\');
    if (cut) *cut = 0;
    datadir = (char*)malloc(strlen(path) + sizeof resources);
    if (!datadir) {
        free(bindir);
        bindir = nullptr;
        return FALSE;
    }
    sprintf(datadir, "%s%s", path, resources);
    refs++;
    return TRUE;
}

// Process detach (loader thread): the exit that ends the last entry frees
// both directories; one with no entry to end changes nothing. The loader
// ignores the result.
BOOL moduleDetach() {
    if (refs <= 0) return TRUE;
    refs--;
    if (refs == 0) {
        free(bindir);
        free(datadir);
        bindir = nullptr;
        datadir = nullptr;
    }
    return TRUE;
}

}  // namespace

// Called by the system loader; thread attach and detach change nothing.
VST3_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return moduleAttach();
    case DLL_PROCESS_DETACH:
        return moduleDetach();
    default:
        return TRUE;
    }
}
