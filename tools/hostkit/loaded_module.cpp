/*
 * Loads a VST 3 module from a bundle folder or a bare module file and obtains its plug-in factory,
 * hiding the differences between Windows, macOS and Linux behind a few platform functions. open()
 * finds the module file, loads it, runs its entry function and then asks for the factory, in that
 * order, leaving a message in error_ when a step fails. close() undoes the steps in reverse and is
 * also how a failed open() cleans up. Much of the code serves to say what a wrong path really is.
 */
#include "loaded_module.h"

#include "module_cpu.h"
#include "paths.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

using namespace vst3;

// Gives the bundle's name without folder and last extension: "/x/Foo.vst3/" becomes "Foo",
// "A.B.vst3" becomes "A.B". Trailing separators go first, or the name after the last one would be
// empty.
static std::string bundleStem(std::string bundle) {
    while (bundle.size() > 1 && (bundle.back() == '/' || bundle.back() == '\\')) bundle.pop_back();
    // Both separators are accepted on every platform.
    size_t slash = bundle.find_last_of("/\\");
    std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// ---------------------------------------------------------------- platform

// The bundle folder of the CPU and system this host is built for (the build
// names it: x86_64-linux, aarch64-linux, x86_64-win, MacOS).
static std::string platformFolder() { return HV_PLATFORM_DIR; }

#if defined(_WIN32)
static const char pathSeparator = '\\';
static std::string platformModuleName(const std::string& stem) { return stem + ".vst3"; }
// A DLL starts with 'MZ'.
static bool looksLikeModule(const unsigned char* head, size_t n) { return n >= 2 && head[0] == 'M' && head[1] == 'Z'; }
// The unnamed last parameter is not used here; it keeps the signature the same as on the other
// systems, where it selects the binding mode.
static void* platformLoad(const std::string& path, std::string& error, bool = false) {
    HMODULE h = LoadLibraryA(path.c_str());
    if (!h) error = "LoadLibrary failed, error " + std::to_string(GetLastError());
    return (void*)h;
}
static void* platformSymbol(void* handle, const char* name) { return (void*)GetProcAddress((HMODULE)handle, name); }
static void platformUnload(void* handle) { FreeLibrary((HMODULE)handle); }
static std::string platformAbsolute(const std::string& path) {
    char full[MAX_PATH];
    // Falls back to the path as given when it cannot be resolved.
    return _fullpath(full, path.c_str(), sizeof full) ? std::string(full) : path;
}
// DllMain already ran; InitDll/ExitDll are optional.
static bool platformEnter(void* handle) {
    // A missing function counts as success here, unlike on the other systems, where the entry
    // function is required.
    auto init = (bool (*)())platformSymbol(handle, "InitDll");
    return !init || init();
}
static bool platformExit(void* handle) {
    auto exit = (bool (*)())platformSymbol(handle, "ExitDll");
    return !exit || exit();
}
#else
static const char pathSeparator = '/';
#if defined(__APPLE__)
static std::string platformModuleName(const std::string& stem) { return stem; }
// Mach-O, thin or universal, in either byte order.
static bool looksLikeModule(const unsigned char* head, size_t n) {
    static const unsigned char magics[][4] = {
        {0xCF, 0xFA, 0xED, 0xFE}, {0xFE, 0xED, 0xFA, 0xCF}, {0xCA, 0xFE, 0xBA, 0xBE}, {0xBE, 0xBA, 0xFE, 0xCA}};
    for (const auto& m : magics)
        if (n >= 4 && std::memcmp(head, m, 4) == 0) return true;
    return false;
}
#else
static std::string platformModuleName(const std::string& stem) { return stem + ".so"; }
// The literal is split because E is a hexadecimal digit: written as one string, the escape \x7f
// would take it in as well.
static bool looksLikeModule(const unsigned char* head, size_t n) { return n >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0; }
#endif
static void* platformLoad(const std::string& path, std::string& error, bool bindNow = false) {
    // RTLD_NOW resolves every symbol during the load, so a missing one fails here with a message;
    // RTLD_LAZY leaves functions until their first call. RTLD_LOCAL keeps the module's symbols
    // from serving libraries loaded later.
    void* h = dlopen(path.c_str(), (bindNow ? RTLD_NOW : RTLD_LAZY) | RTLD_LOCAL);
    if (!h) {
        // Read once and kept, because dlerror() clears its message when called; a second call
        // would give null.
        const char* why = dlerror();
        error = why ? why : "unknown reason";
    }
    return h;
}
static void* platformSymbol(void* handle, const char* name) { return dlsym(handle, name); }
static void platformUnload(void* handle) { dlclose(handle); }
static std::string platformAbsolute(const std::string& path) {
    // With a null buffer realpath allocates the result, which is freed below. For a path that does
    // not exist it gives null: the path is then returned unchanged, and free() accepts the null.
    char* full = realpath(path.c_str(), nullptr);
    const std::string out = full ? full : path;
    std::free(full);
    return out;
}
#if defined(__APPLE__)
// bundleEntry takes a CFBundleRef; a host without CoreFoundation passes the
// loader's handle.
static const char* entryName = "bundleEntry";
static const char* exitName = "bundleExit";
#else
static const char* entryName = "ModuleEntry";
static const char* exitName = "ModuleExit";
#endif
static bool platformEnter(void* handle) {
    auto entry = (bool (*)(void*))platformSymbol(handle, entryName);
    // A module without the entry function fails here, which open() reports together with an entry
    // function that returned false.
    return entry && entry(handle);
}
static bool platformExit(void* handle) {
    auto exit = (bool (*)())platformSymbol(handle, exitName);
    return exit && exit();
}
#endif
// ------------------------------------------------------------------------

void* loadLibraryNow(const std::string& file, std::string& error) { return platformLoad(file, error, true); }
void* librarySymbol(void* library, const char* name) { return platformSymbol(library, name); }
void unloadLibrary(void* library) { platformUnload(library); }
std::string absolutePath(const std::string& path) { return platformAbsolute(path); }

// Builds the path from the bundle's name without checking that it exists: on x86_64-linux
// "/x/Foo.vst3" gives "/x/Foo.vst3/Contents/x86_64-linux/Foo.so". An existing plain file stands
// for itself.
std::string LoadedModule::moduleFileOf(const std::string& bundle) {
    if (isFile(bundle)) return bundle;
    std::string stem = bundleStem(bundle);
    return bundle + pathSeparator + "Contents" + pathSeparator + platformFolder() + pathSeparator +
           platformModuleName(stem);
}

// The folders below Contents other than Resources: the platforms a bundle
// holds modules for.
static std::string platformFoldersIn(const std::string& contents) {
    // Stays empty when the folder cannot be opened or holds no platform folder; locateModule()
    // words its message by that. The names come in the order the system lists them.
    std::string list;
    if (DIR* d = opendir(contents.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == ".." || name == "Resources" || !isFolder(contents + pathSeparator + name))
                continue;
            list += (list.empty() ? "" : ", ") + name;
        }
        closedir(d);
    }
    return list;
}

// Finds the module file a path stands for, or says what the path is instead.
static bool locateModule(const std::string& bundle, std::string& moduleFile, std::string& error) {
    const std::string expected = "expected a VST 3 bundle: a folder NAME.vst3 holding Contents" +
                                 std::string(1, pathSeparator) + platformFolder() + pathSeparator +
                                 platformModuleName("NAME");
    // Set before the checks so that the message about a missing module can name the file that was
    // looked for.
    moduleFile = LoadedModule::moduleFileOf(bundle);
    if (!exists(bundle)) {
        error = bundle + ": no such file or folder; " + expected;
        return false;
    }
    if (isFolder(bundle)) {
        std::string contents = bundle + pathSeparator + "Contents";
        if (!isFolder(contents)) {
            error = bundle + " is no VST 3 bundle: it has no Contents folder; " + expected;
            return false;
        }
        // The bundle is there but not for this platform, so the message lists the platforms it
        // does hold.
        if (!exists(moduleFile)) {
            std::string others = platformFoldersIn(contents);
            error = bundle + " has no module for this platform (" + platformFolder() + "): expected " + moduleFile +
                    (others.empty() ? "; Contents holds no platform folder" : "; the bundle holds modules for: " + others);
            return false;
        }
        return true;
    }
    // A bare module file is loaded as it is; anything else is explained.
    unsigned char head[4] = {0, 0, 0, 0};
    // Stays 0 when the file cannot be opened; looksLikeModule() then refuses it by length, without
    // relying on the zeroed bytes.
    size_t n = 0;
    if (FILE* f = std::fopen(bundle.c_str(), "rb")) {
        n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    if (!looksLikeModule(head, n)) {
        error = bundle + " is a plain file, not a VST 3 bundle or module; " + expected;
        return false;
    }
    return true;
}

// Can be called again on an object in use: the earlier module is closed first. On failure the
// reason is in error_ and no module stays loaded.
bool LoadedModule::open(const std::string& bundle) {
    close();
    std::string moduleFile;
    if (!locateModule(bundle, moduleFile, error_)) return false;
    if (!load(moduleFile)) return false;
    if (!enter()) {
        error_ = std::string("the module's entry function is missing or failed: ") + moduleFile_;
        // entered_ is still false here, so close() unloads the module without calling its exit
        // function.
        close();
        return false;
    }
    // Set as soon as the entry function has succeeded, so that each later close(), including the
    // one for a missing factory below, calls the matching exit.
    entered_ = true;
    factory_ = getPluginFactory();
    if (!factory_) {
        error_ = "GetPluginFactory is missing or returned null: " + moduleFile_;
        close();
        return false;
    }
    // The factory pointer is one owned reference; newer generations are
    // asked for and released again, the table is shared.
    factoryVersion_ = 1;
    void* newer = nullptr;
    // The newest generation is tried first, and only the version number is kept; factory_ remains
    // the pointer first obtained, the one close() releases.
    if (factory_->vtbl->queryInterface(factory_, (const int8*)IPluginFactory3_iid.bytes, &newer) == kResultOk &&
        newer) {
        factoryVersion_ = 3;
        ((IPluginFactory3*)newer)->vtbl->release((IPluginFactory3*)newer);
    } else if (factory_->vtbl->queryInterface(factory_, (const int8*)IPluginFactory2_iid.bytes, &newer) ==
                   kResultOk &&
               newer) {
        factoryVersion_ = 2;
        ((IPluginFactory3*)newer)->vtbl->release((IPluginFactory3*)newer);
    }
    return true;
}

// Loads without running the entry function; open() does that as a separate step. Until entered_ is
// set, close() only unloads.
bool LoadedModule::load(const std::string& moduleFile) {
    close();
    moduleFile_ = moduleFile;
    // Asked before the system loader, so that a module built for another CPU is named as such. An
    // empty answer means no objection, and the string is then reused for the loader's own message.
    std::string why = foreignCpuReason(moduleFile);
    if (!why.empty()) {
        error_ = "cannot load the module " + moduleFile + ": it is " + why;
        return false;
    }
    handle_ = platformLoad(moduleFile, why);
    if (!handle_) error_ = "cannot load the module " + moduleFile + " (" + why + ")";
    return handle_ != nullptr;
}

// The order matters: the factory's release and the exit function are code inside the module, so
// both must run before it is unloaded. Every field is reset, so a second call does nothing; open()
// and load() both rely on that.
void LoadedModule::close() {
    if (factory_) factory_->vtbl->release(factory_);
    factory_ = nullptr;
    factoryVersion_ = 0;
    // This is the member function exit(), not the C library's, which would end the host. Its
    // result is not used: the module is unloaded either way.
    if (handle_ && entered_) exit();
    entered_ = false;
    if (handle_) platformUnload(handle_);
    handle_ = nullptr;
}

// The handle is tested because dlsym may take a null one as a request to search the host program
// and its libraries, which could find a function of the same name outside the module.
void* LoadedModule::symbol(const char* name) const { return handle_ ? platformSymbol(handle_, name) : nullptr; }

bool LoadedModule::enter() { return handle_ && platformEnter(handle_); }

bool LoadedModule::exit() { return handle_ && platformExit(handle_); }

// Each successful call hands the caller a reference to release. open() calls it once and keeps the
// result in factory_, which close() releases.
IPluginFactory3* LoadedModule::getPluginFactory() const {
    auto get = (GetPluginFactoryProc)symbol("GetPluginFactory");
    return get ? get() : nullptr;
}
