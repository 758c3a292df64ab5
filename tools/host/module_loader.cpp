/*
 * Loads a VST 3 module and obtains its plug-in factory, with the platform differences confined to
 * a few static functions. open() goes from the bundle path to the binary inside it, loads that,
 * runs its entry function and asks it for the factory; close() undoes those steps in reverse. The
 * handle, the factory pointer and the entered flag are the shared state that tells close() how far
 * open() got. The factory's code lives in the module, so it must not be used after close().
 */
#include "module_loader.h"

#include "host_objects.h"

#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/utsname.h>
#endif

using namespace vst3;

static bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The bundle's name without folder and last extension: "/x/Foo.vst3/" gives "Foo", "Foo.1.vst3"
// gives "Foo.1". The trailing slashes go first, as the name after the last slash would otherwise
// be empty.
static std::string bundleStem(std::string bundle) {
    while (bundle.size() > 1 && (bundle.back() == '/' || bundle.back() == '\\')) bundle.pop_back();
    size_t slash = bundle.find_last_of("/\\");
    std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// ---------------------------------------------------------------- platform
#if defined(_WIN32)
static std::string platformModulePath(const std::string& bundle, const std::string& stem) {
    return bundle + "\\Contents\\x86_64-win\\" + stem + ".vst3";
}
static void* platformLoad(const std::string& path, std::string& error) {
    HMODULE h = LoadLibraryA(path.c_str());
    if (!h) error = "LoadLibrary failed for " + path;
    return (void*)h;
}
static void* platformSymbol(void* handle, const char* name) { return (void*)GetProcAddress((HMODULE)handle, name); }
static void platformUnload(void* handle) { FreeLibrary((HMODULE)handle); }
// DllMain already ran; InitDll/ExitDll are optional.
static bool platformEnter(void* handle) {
    auto init = (bool (*)())platformSymbol(handle, "InitDll");
    // A module without InitDll counts as entered; one that has it can still refuse by returning
    // false.
    return !init || init();
}
static void platformExit(void* handle) {
    auto exit = (bool (*)())platformSymbol(handle, "ExitDll");
    if (exit) exit();
}
#else
static std::string platformModulePath(const std::string& bundle, const std::string& stem) {
#if defined(__APPLE__)
    return bundle + "/Contents/MacOS/" + stem;
#else
    struct utsname u;
    // The folder is named after the machine, such as x86_64-linux or aarch64-linux.
    std::string machine = uname(&u) == 0 ? u.machine : "x86_64";
    return bundle + "/Contents/" + machine + "-linux/" + stem + ".so";
#endif
}
static void* platformLoad(const std::string& path, std::string& error) {
    // RTLD_LOCAL keeps the module's symbols from being used to resolve those of libraries loaded
    // later.
    void* h = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!h) error = dlerror();
    return h;
}
static void* platformSymbol(void* handle, const char* name) { return dlsym(handle, name); }
static void platformUnload(void* handle) { dlclose(handle); }
#if defined(__APPLE__)
// bundleEntry takes a CFBundleRef; a host without CoreFoundation passes null.
static const char* entryName = "bundleEntry";
static const char* exitName = "bundleExit";
#else
static const char* entryName = "ModuleEntry";
static const char* exitName = "ModuleExit";
#endif
static bool platformEnter(void* handle) {
    auto entry = (bool (*)(void*))platformSymbol(handle, entryName);
    // Here the entry function is required, unlike InitDll on Windows.
    return entry && entry(handle);
}
static void platformExit(void* handle) {
    auto exit = (bool (*)())platformSymbol(handle, exitName);
    if (exit) exit();
}
#endif
// ------------------------------------------------------------------------

std::string ModuleLoader::moduleFileOf(const std::string& bundle) {
    // A path that is not a directory is taken as the binary itself. That includes a path that does
    // not exist, which then fails on loading.
    if (!isDirectory(bundle)) return bundle;
    return platformModulePath(bundle, bundleStem(bundle));
}

bool ModuleLoader::open(const std::string& bundle) {
    // Lets one loader be used for several bundles in turn.
    close();
    moduleFile_ = moduleFileOf(bundle);
    handle_ = platformLoad(moduleFile_, error_);
    if (!handle_) return false;
    if (!platformEnter(handle_)) {
        error_ = std::string("the module's entry function is missing or failed: ") + moduleFile_;
        close();
        return false;
    }
    // Set only after the entry function succeeded, so that close() does not call the exit function
    // of a module that refused to start.
    entered_ = true;
    auto get = (GetPluginFactoryProc)platformSymbol(handle_, "GetPluginFactory");
    factory_ = get ? get() : nullptr;
    if (!factory_) {
        error_ = "GetPluginFactory is missing or returned null: " + moduleFile_;
        close();
        return false;
    }
    // The factory pointer is one owned reference; newer generations are
    // asked for and released again, the table is shared.
    factoryVersion_ = 1;
    void* newer = nullptr;
    // The newest interface is tried first. A successful query adds a reference, which is released
    // at once because only the version number is kept.
    if (factory_->vtbl->queryInterface(factory_, iid(IPluginFactory3_iid), &newer) == kResultOk && newer) {
        factoryVersion_ = 3;
        ((IPluginFactory3*)newer)->vtbl->release((IPluginFactory3*)newer);
    } else if (factory_->vtbl->queryInterface(factory_, iid(IPluginFactory2_iid), &newer) == kResultOk && newer) {
        factoryVersion_ = 2;
        ((IPluginFactory3*)newer)->vtbl->release((IPluginFactory3*)newer);
    }
    return true;
}

// The order matters: releasing the factory and calling the exit function both run code in the
// module, so unloading comes last. Cleared members make a second call harmless.
void ModuleLoader::close() {
    if (factory_) factory_->vtbl->release(factory_);
    factory_ = nullptr;
    if (handle_ && entered_) platformExit(handle_);
    entered_ = false;
    if (handle_) platformUnload(handle_);
    handle_ = nullptr;
}
