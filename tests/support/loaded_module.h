// Loads the built plug-in bundle the way a host does: finds the module file
// inside the bundle, loads it, and resolves its exported entries.
#pragma once

#include <string>

#include "vst3/vst3_abi.h"

class LoadedModule {
public:
    LoadedModule() = default;
    ~LoadedModule() { close(); }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // The bundle under test: $HV_BUNDLE, else the one this build produced.
    static std::string defaultBundle();
    // The module file inside a bundle, for this platform.
    static std::string moduleFile(const std::string& bundle);

    // Loads the module file (no entry call). False with error() set on failure.
    bool open(const std::string& moduleFilePath);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }

    void* symbol(const char* name) const;

    // The platform's entry and exit (ModuleEntry/ModuleExit, bundleEntry/
    // bundleExit); on Windows the loader already ran DllMain, so both report true.
    bool enter();
    bool exit();

    vst3::IPluginFactory3* factory() const;

private:
    void* handle_ = nullptr;
    std::string error_;
};
