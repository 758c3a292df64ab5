// Loads any VST 3 module as a host does: finds the module file inside the
// bundle for this platform, loads it, calls the platform's entry and asks it
// for its class factory. The destructor releases the factory, calls the
// module's exit and unloads it.
#pragma once

#include <string>

#include "vst3/vst3_abi.h"

class ModuleLoader {
public:
    ModuleLoader() = default;
    ~ModuleLoader() { close(); }
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // The module file of a bundle for this platform: <bundle>/Contents/
    // x86_64-linux/<stem>.so, Contents/MacOS/<stem>, Contents/x86_64-win/
    // <stem>.vst3. A path that is a file (a bare Windows module) is itself.
    static std::string moduleFileOf(const std::string& bundle);

    // Loads, enters and takes the factory; false with error() set on failure,
    // saying what the path is when it is no bundle or has no module for
    // this platform.
    bool open(const std::string& bundle);
    void close();

    vst3::IPluginFactory3* factory() const { return factory_; }
    // The factory's generation: 1, 2 or 3 (which class-info calls it answers).
    int factoryVersion() const { return factoryVersion_; }
    const std::string& moduleFile() const { return moduleFile_; }
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    bool entered_ = false;
    vst3::IPluginFactory3* factory_ = nullptr;
    int factoryVersion_ = 0;
    std::string moduleFile_;
    std::string error_;
};
