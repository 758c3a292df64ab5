/*
 * Loads an LV2 library, finds a plug-in's descriptor by its URI and makes or frees an instance
 * through it. Descriptors and the code they point to live in the library, so an Lv2Module must
 * outlive every Lv2Handle made from it.
 */
#include "lv2_hosting.h"

#include "loaded_module.h"

Lv2Module::~Lv2Module() {
    if (handle) unloadLibrary(handle);
}

bool Lv2Module::open(const std::string& file, std::string& error) {
    std::string why;
    handle = loadLibraryNow(file, why);
    if (!handle) {
        error = "cannot load " + file + ": " + why;
        return false;
    }
    entry = (LV2_Descriptor_Function)librarySymbol(handle, "lv2_descriptor");
    // The library stays loaded after this failure; the destructor unloads it.
    if (!entry) {
        error = "no lv2_descriptor in " + file;
        return false;
    }
    return true;
}

const LV2_Descriptor* Lv2Module::descriptor(const std::string& uri) const {
    if (!entry) return nullptr;
    for (uint32_t i = 0;; i++) {
        const LV2_Descriptor* d = entry(i);
        if (!d) return nullptr;
        if (d->URI && uri == d->URI) return d;
    }
}

bool Lv2Handle::instantiate(const LV2_Descriptor* d, double rate, const std::string& bundlePath,
                            const LV2_Feature* const* features) {
    // Frees an earlier instance while `descriptor` is still the one that made it.
    cleanup();
    descriptor = d;
    if (!d || !d->instantiate) return false;
    handle = d->instantiate(d, rate, bundlePath.c_str(), features);
    return handle != nullptr;
}

void Lv2Handle::cleanup() {
    if (handle && descriptor->cleanup) descriptor->cleanup(handle);
    handle = nullptr;
}
