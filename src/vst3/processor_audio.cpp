// The audio path: the sample rate, activation, and one block of process.
//
// process runs with flush-to-zero and denormals-are-zero for its own
// duration only, so the filter's decaying memory never turns subnormal, and
// hands the caller's two mode bits back as they were.
#include <stdlib.h>

#include "processor.h"

using namespace vst3;

// Main thread.
tresult VST3_API pluginSetupProcessing(IAudioProcessor* self, ProcessSetup* setup) {
    pluginObject* plugin = pluginFromIAudioProcessor(self);
    plugin->sampleRate = (float)setup->sampleRate;
    return kResultOk;
}

// Main thread. Processing runs only on an initialized object whose buses were
// both activated and whose sample rate the instance accepts; a state loaded
// before activation (a host opening a song) reaches the engine either way,
// settled on at an accepted rate.
tresult VST3_API pluginSetActive(IComponent* self, TBool state) {
    pluginObject* plugin = pluginFromIComponent(self);
    if (plugin->scratchMemory) {
        free(plugin->scratchMemory);
        plugin->scratchMemory = nullptr;
    }
    if (!state) return kResultOk;
    const bool rateAccepted = instanceActivate(&plugin->instance, (double)plugin->sampleRate);
    plugin->active =
        plugin->initializedOnce && plugin->inputBusActive && plugin->outputBusActive && rateAccepted ? 1 : 0;
    return kResultOk;
}

// Audio thread. The first channel of the first bus that has one; null when
// there is none. Whatever further buses or channels a host sends, one
// pointer is taken.
static float* firstChannel(const AudioBusBuffers* buses, int32 numBuses) {
    if (!buses) return nullptr;
    for (int32 bus = 0; bus < numBuses; bus++) {
        if (buses[bus].numChannels > 0 && buses[bus].channelBuffers32) return buses[bus].channelBuffers32[0];
    }
    return nullptr;
}

// Audio thread: zeros in every output channel that exists.
static void writeSilence(const ProcessData* data, int32 numSamples) {
    if (!data->outputs) return;
    for (int32 bus = 0; bus < data->numOutputs; bus++) {
        const AudioBusBuffers* buffers = &data->outputs[bus];
        if (!buffers->channelBuffers32) continue;
        for (int32 channel = 0; channel < buffers->numChannels; channel++) {
            float* samples = buffers->channelBuffers32[channel];
            if (!samples) continue;
            for (int32 i = 0; i < numSamples; i++) samples[i] = 0.0f;
        }
    }
}

// Audio thread. Allocates nothing, never waits, always kResultOk. The float
// mode holds from before the first parameter pass to after the second.
tresult VST3_API pluginProcess(IAudioProcessor* self, ProcessData* data) {
    pluginObject* plugin = pluginFromIAudioProcessor(self);

    const floatModeScope floatMode;

    const bool pointInside = processParams(plugin, data, true);

    const int32 numSamples = data->numSamples > 0 ? data->numSamples : 0;
    if (numSamples > 0) {
        bool filtered = false;
        if (plugin->active) {
            plugin->inputBuffers[0] = firstChannel(data->inputs, data->numInputs);
            plugin->outputBuffers[0] = firstChannel(data->outputs, data->numOutputs);
            if (plugin->inputBuffers[0] && plugin->outputBuffers[0]) {
                engineProcess(&plugin->instance.engine, plugin->inputBuffers, plugin->outputBuffers, numSamples);
                filtered = true;
            }
        }
        // Inactive, or a block without an input or an output channel.
        if (!filtered) writeSilence(data, numSamples);
    }

    if (pointInside) processParams(plugin, data, false);
    return kResultOk;
}
