// The instance's life: instantiate, connect_port, activate, run, deactivate,
// cleanup, translated into the core instance's operations. run is the audio
// path: it allocates nothing, takes no lock and calls nothing outside the
// instance, under the float mode of the core.
#include "plugin.h"

#include <stdlib.h>

// Main thread. LV2 gives the rate once, here: a rate the instance refuses
// is refused. The bundle path and the features are not needed.
static LV2_Handle instantiateVariant(int variant, double rate) {
    if (!instanceRateAccepted(rate)) return nullptr;
    lv2Plugin* plugin = (lv2Plugin*)calloc(1, sizeof(lv2Plugin));
    if (!plugin) return nullptr;
    instanceInit(&plugin->instance);
    instanceActivateUnshared(&plugin->instance, rate);
    plugin->settlePending = 1;
    plugin->channels = (uint8_t)pluginVariants[variant].channels;
    return plugin;
}

LV2_Handle lv2Instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) {
    return instantiateVariant(variantMono, rate);
}

LV2_Handle lv2InstantiateStereo(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const*) {
    return instantiateVariant(variantStereo, rate);
}

// Either thread. An index the plug-in does not have is ignored.
void lv2ConnectPort(LV2_Handle instance, uint32_t port, void* data) {
    lv2Plugin* plugin = (lv2Plugin*)instance;
    const uint32_t count = plugin->channels == 2 ? lv2StereoPortCount : lv2PortCount;
    if (port < count) plugin->ports[port] = (float*)data;
}

// Main thread. The next run with samples starts settled on the control's
// value, from silent memory.
void lv2Activate(LV2_Handle instance) {
    ((lv2Plugin*)instance)->settlePending = 1;
}

// Audio thread. The control is read once, at the block's start, as the
// instance takes a value (a NaN keeps the value in force): the first run
// with samples after activate settles on it (as a VST 3 render starts
// settled on its value), a later change glides from the block's first
// sample. LV2 runs no state operation beside run, so the value is applied
// as under the instance's lock. A port left unconnected makes the block a
// no-op; a channel's input and output may be one buffer.
void lv2Run(LV2_Handle instance, uint32_t sampleCount) {
    lv2Plugin* plugin = (lv2Plugin*)instance;
    if (!plugin->ports[lv2PortInput] || !plugin->ports[lv2PortOutput] || !plugin->ports[lv2PortCutoff]) return;
    const bool stereo = plugin->channels == 2;
    if (stereo && (!plugin->ports[lv2PortInputRight] || !plugin->ports[lv2PortOutputRight])) return;
    // An empty block reads no control: the settle waits for the first block
    // that has samples to start on.
    if (sampleCount == 0) return;
    const floatModeScope floatMode;

    double cutoff = 0.0;
    if (instanceValueFromHost(parameterIndexCutoff, (double)*plugin->ports[lv2PortCutoff], &cutoff))
        instanceApply(&plugin->instance, true, parameterIndexCutoff, cutoff);
    if (plugin->settlePending) {
        instanceSettle(&plugin->instance);
        plugin->settlePending = 0;
    }

    const float* inputs[2] = {plugin->ports[lv2PortInput], stereo ? plugin->ports[lv2PortInputRight] : nullptr};
    float* outputs[2] = {plugin->ports[lv2PortOutput], stereo ? plugin->ports[lv2PortOutputRight] : nullptr};
    engineProcessChannels(&plugin->instance.engine, plugin->channels, inputs, outputs, sampleCount);
}

// Main thread. Nothing to stop: the engine holds no resources.
void lv2Deactivate(LV2_Handle) {}

// Main thread.
void lv2Cleanup(LV2_Handle instance) {
    free(instance);
}

// Any thread. No extension: the control port's value is the whole state,
// and hosts save it.
const void* lv2ExtensionData(const char*) {
    return nullptr;
}
