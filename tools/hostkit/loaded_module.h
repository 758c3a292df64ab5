// Loads a VST 3 module as a host does: finds the module file inside the
// bundle for this platform, loads it, calls the platform's entry and asks it
// for its class factory (open), or takes each of those steps on request
// (load, enter, getPluginFactory, exit) for a host that drives them itself.
// The destructor gives back what open took: the factory, the entry, the
// loaded file.
#pragma once

#include <string>

#include "vst3/vst3_abi.h"
#include "non_copyable.h"

// The system's loader, for a module of any format: the file loaded with
// every symbol bound at once (null with the loader's reason in `error`), a
// symbol of it, and unloading it.
void* loadLibraryNow(const std::string& file, std::string& error);
void* librarySymbol(void* library, const char* name);
void unloadLibrary(void* library);
// The path made absolute (symbolic links resolved where the system does);
// the path itself when it cannot be.
std::string absolutePath(const std::string& path);

class LoadedModule : NonCopyable {
public:
    ~LoadedModule() { close(); }

    // The module file of a bundle for this platform: on Linux
    // <bundle>/Contents/<the build's CPU folder, x86_64-linux or
    // aarch64-linux>/<stem>.so, on macOS Contents/MacOS/<stem>, on Windows
    // Contents/x86_64-win/<stem>.vst3. A path that is a file (a bare module)
    // is itself.
    static std::string moduleFileOf(const std::string& bundle);

    // Loads, enters and takes the factory; false with error() set on failure,
    // saying what the path is when it is no bundle or has no module for
    // this platform.
    bool open(const std::string& bundle);
    // Loads the module file alone (no entry call); false with error() set.
    bool load(const std::string& moduleFile);
    // Gives back what open took and unloads the file.
    void close();
    bool isLoaded() const { return handle_ != nullptr; }

    void* symbol(const char* name) const;
    // The platform's entry and exit: ModuleEntry/ModuleExit on Linux,
    // bundleEntry/bundleExit on macOS; on Windows the loader already ran
    // DllMain, and InitDll/ExitDll are called where the module has them.
    bool enter();
    bool exit();
    // Calls the module's GetPluginFactory (null when it has none).
    vst3::IPluginFactory3* getPluginFactory() const;

    // The factory open took, and its generation: 1, 2 or 3 (which
    // class-info calls it answers).
    vst3::IPluginFactory3* factory() const { return factory_; }
    int factoryVersion() const { return factoryVersion_; }
    const std::string& moduleFile() const { return moduleFile_; }
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    bool entered_ = false;  // by open
    vst3::IPluginFactory3* factory_ = nullptr;
    int factoryVersion_ = 0;
    std::string moduleFile_;
    std::string error_;
};
