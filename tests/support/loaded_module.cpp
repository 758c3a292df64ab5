/*
 * Loads a plug-in module through the system's dynamic loader and calls its exported functions by
 * name. One handle carries the state: open sets it, symbol looks names up through it, and enter,
 * exit and factory use symbol wherever they have an export to call. The order is open, enter,
 * factory, exit, close, because close unloads the module without calling exit first.
 */
#include "loaded_module.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

std::string LoadedModule::defaultBundle() {
    const char* env = std::getenv("HV_BUNDLE");
    return env && *env ? env : HV_DEFAULT_BUNDLE;
}

std::string LoadedModule::moduleFile(const std::string& bundle) {
#if defined(_WIN32)
    return bundle + "\\Contents\\x86_64-win\\hv_example_fx_lp1.vst3";
#elif defined(__APPLE__)
    return bundle + "/Contents/MacOS/hv_example_fx_lp1";
#else
    return bundle + "/Contents/" HV_PLATFORM_DIR "/hv_example_fx_lp1.so";
#endif
}

bool LoadedModule::open(const std::string& path) {
    // Drops a module already held, whose handle the next load would overwrite.
    close();
#if defined(_WIN32)
    handle_ = (void*)LoadLibraryA(path.c_str());
    if (!handle_) error_ = "LoadLibrary failed for " + path + " (error " + std::to_string(GetLastError()) + ")";
#else
    // RTLD_LOCAL keeps the module's symbols out of the lookup for libraries loaded later.
    handle_ = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle_) error_ = dlerror();
#endif
    return handle_ != nullptr;
}

void LoadedModule::close() {
    if (!handle_) return;
#if defined(_WIN32)
    FreeLibrary((HMODULE)handle_);
#else
    dlclose(handle_);
#endif
    // A cleared handle makes a second close a no-op and lets symbol return null.
    handle_ = nullptr;
}

void* LoadedModule::symbol(const char* name) const {
    if (!handle_) return nullptr;
#if defined(_WIN32)
    return (void*)GetProcAddress((HMODULE)handle_, name);
#else
    return dlsym(handle_, name);
#endif
}

bool LoadedModule::enter() {
#if defined(_WIN32)
    return true;
#else
#if defined(__APPLE__)
    auto entry = (bool (*)(void*))symbol("bundleEntry");
#else
    auto entry = (bool (*)(void*))symbol("ModuleEntry");
#endif
    // A missing export and an entry that returns false give the same result.
    return entry && entry(handle_);
#endif
}

bool LoadedModule::exit() {
#if defined(_WIN32)
    return true;
#else
#if defined(__APPLE__)
    auto leave = (bool (*)())symbol("bundleExit");
#else
    auto leave = (bool (*)())symbol("ModuleExit");
#endif
    return leave && leave();
#endif
}

vst3::IPluginFactory3* LoadedModule::factory() const {
    auto get = (vst3::GetPluginFactoryProc)symbol("GetPluginFactory");
    return get ? get() : nullptr;
}
