// Entry and exit on Linux and macOS: the steps behind ModuleEntry/ModuleExit
// (entry_linux.cpp) and bundleEntry/bundleExit (entry_macos.cpp). The module
// finds its own file through the loader's record of the code address of
// vstExit. Not built for Windows, whose DllMain has its own steps.
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include "module.h"

// Main thread. The first entry derives bindir and datadir; nested entries
// only count. On failure nothing stays allocated and refs stays 0, so the
// host may try again.
bool vstEntry() {
    if (refs != 0) {
        refs++;
        return true;
    }
    Dl_info info;
    if (!dladdr((const void*)&vstExit, &info) || !info.dli_fname) return false;
    char* path = realpath(info.dli_fname, nullptr);  // symbolic links resolved
    if (!path) return false;

    char* cut = strrchr(path, '/');  // …/Contents/<platform>/<file>
    if (!cut) {
        free(path);
        return false;
    }
    *cut = '\0';
    char* moduleDir = strdup(path);
    if (!moduleDir) {
        free(path);
        return false;
    }
    cut = strrchr(path, '/');  // …/Contents/<platform>
    if (!cut) {
        free(moduleDir);
        free(path);
        return false;
    }
    *cut = '\0';
    char* resourcesDir = x_asprintf("%s/Resources", path);
    free(path);
    if (!resourcesDir) {
        free(moduleDir);
        return false;
    }
    bindir = moduleDir;
    datadir = resourcesDir;
    refs = 1;
    return true;
}

// Main thread. True while entries remain; the exit that ends the last entry
// frees both directories and answers false. An exit with no entry to end
// changes nothing, so the entries after it are counted from 0.
bool vstExit() {
    if (refs <= 0) return false;
    refs--;
    if (refs != 0) return true;
    free(bindir);
    free(datadir);
    bindir = nullptr;
    datadir = nullptr;
    return false;
}
