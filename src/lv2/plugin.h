// One LV2 instance of either plug-in (mono or stereo): the core's plug-in
// instance (the engine and the value in force) and the host's port buffers. One heap block per instance; run
// touches nothing outside it.
//
// Threads: instantiate, activate, deactivate and cleanup on the host's main
// thread, connect_port on either, run on its audio thread; LV2 never runs
// two of them at once on one instance.
#pragma once

#include <stdint.h>

#include <lv2/core/lv2.h>

#include "../plugin/instance.h"
#include "ports.h"

struct lv2Plugin {
    pluginInstance instance;
    float* ports[lv2StereoPortCount];  // borrowed; null until connected
    uint8_t settlePending;             // 1 from activate to the first run with samples
    uint8_t channels;                  // 1 (mono) or 2 (stereo), the variant's
};

// The descriptor's operations (plugin.cpp).
LV2_Handle lv2Instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundlePath,
                          const LV2_Feature* const* features);
LV2_Handle lv2InstantiateStereo(const LV2_Descriptor* descriptor, double rate, const char* bundlePath,
                                const LV2_Feature* const* features);
void lv2ConnectPort(LV2_Handle instance, uint32_t port, void* data);
void lv2Activate(LV2_Handle instance);
void lv2Run(LV2_Handle instance, uint32_t sampleCount);
void lv2Deactivate(LV2_Handle instance);
void lv2Cleanup(LV2_Handle instance);
const void* lv2ExtensionData(const char* uri);
