// The LV2 module as every LV2 host of the project loads and drives it, the
// command-line host and the tests alike: the shared library loaded with
// every symbol bound, lv2_descriptor asked for the plug-in by its URI, and
// an instance driven through the descriptor's entries. What the Turtle says
// is read elsewhere (lilv in plughost, the tests' own expectations); this
// is the part that runs the module.
#pragma once

#include <lv2/core/lv2.h>
#include <stdint.h>

#include <string>

#include "non_copyable.h"

struct Lv2Module : NonCopyable {
    ~Lv2Module();

    void* handle = nullptr;
    LV2_Descriptor_Function entry = nullptr;

    // Loads the module file and takes lv2_descriptor; false with `error`
    // saying why.
    bool open(const std::string& file, std::string& error);
    bool isOpen() const { return entry != nullptr; }
    // The descriptor of that URI (the first, asking index 0, 1, ... until
    // the module answers null), or null.
    const LV2_Descriptor* descriptor(const std::string& uri) const;
};

// One instance of a descriptor. The destructor cleans up what instantiate
// made (after deactivate, where the owner activated it: a host that skips
// deactivate is a host mistake some tests make on purpose).
struct Lv2Handle : NonCopyable {
    ~Lv2Handle() { cleanup(); }

    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;

    // The bundle path as LV2 gives it: the folder, ending in '/'.
    bool instantiate(const LV2_Descriptor* d, double rate, const std::string& bundlePath,
                     const LV2_Feature* const* features);
    void connect(uint32_t port, void* data) { descriptor->connect_port(handle, port, data); }
    void activate() {
        if (descriptor->activate) descriptor->activate(handle);
    }
    void run(uint32_t frames) { descriptor->run(handle, frames); }
    void deactivate() {
        if (descriptor->deactivate) descriptor->deactivate(handle);
    }
    void cleanup();
};
