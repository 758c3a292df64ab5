// The cutoff's hand-over between the audio thread and the state operations,
// and the processor's state: one little-endian float, the cutoff in Hz.
//
// The audio side owns parameterInValues. parameterInShared, synced and
// stateLoaded are touched only under syncLock, and the audio side writes the
// engine's cutoff only while it holds the lock, so between passes the engine
// filters with parameterInShared (until a setState loads a new one). The
// audio side tries the lock once per pass and never waits; a pass that misses
// it records the change on its side and a later pass publishes it.
#include <stdlib.h>
#include <string.h>

#include "../plugin/value_checks.h"
#include "processor.h"
#include "state_stream.h"

using namespace vst3;

// ---------------------------------------------------------------- spin flag

// State side (main thread): waits as long as it takes, yielding in between.
void pluginLockTake(pluginObject* plugin) {
    while (platformExchange8(&plugin->syncLock, 1) != 0) platformYield();
}

// Audio side (audio thread): one attempt, never a second one.
bool pluginLockTry(pluginObject* plugin) {
    return platformExchange8(&plugin->syncLock, 1) == 0;
}

// Either side, on its thread: only the holder releases.
void pluginLockRelease(pluginObject* plugin) {
    platformExchange8(&plugin->syncLock, 0);
}

// ------------------------------------------------------------ parameter pass

// Either side, under the lock: brings the three places of the cutoff back to
// one value after a state operation.
static inline void reconcileLocked(pluginObject* plugin) {
    if (!plugin->synced) {
        if (plugin->stateLoaded) {
            // A loaded state wins over a change recorded while it was loading.
            plugin->parameterInValues[parameterIndexCutoff] = plugin->parameterInShared[parameterIndexCutoff];
            engineSetParameter(&plugin->engine, engineParamCutoff, plugin->parameterInShared[parameterIndexCutoff]);
        } else {
            float recorded = plugin->parameterInValues[parameterIndexCutoff];
            float shared = plugin->parameterInShared[parameterIndexCutoff];
            if (!(recorded == shared)) {
                // Publish a change that an earlier pass could only record.
                plugin->parameterInShared[parameterIndexCutoff] = recorded;
                engineSetParameter(&plugin->engine, engineParamCutoff, recorded);
            }
        }
    }
    plugin->synced = 1;
    plugin->stateLoaded = 0;
}

// Main thread, at activation, when no process call runs: waits for the lock
// like the state side, since setState may still run on another thread.
void pluginReconcile(pluginObject* plugin) {
    pluginLockTake(plugin);
    reconcileLocked(plugin);
    pluginLockRelease(plugin);
}

// Audio thread, twice per block.
void processParams(pluginObject* plugin, ProcessData* data, bool before) {
    const parameterDescription* cutoff = &parameterInData[parameterIndexCutoff];
    const bool locked = pluginLockTry(plugin);

    if (locked) reconcileLocked(plugin);

    IParameterChanges* changes = data->inputParameterChanges;
    int32 count = changes ? changes->vtbl->getParameterCount(changes) : 0;
    for (int32 i = 0; i < count; i++) {
        IParamValueQueue* queue = changes->vtbl->getParameterData(changes, i);
        if (!queue) continue;
        int32 points = queue->vtbl->getPointCount(queue);
        if (points <= 0) continue;

        int32 offset = 0;
        ParamValue normalized = 0.0;
        if (before) {
            if (queue->vtbl->getPoint(queue, 0, &offset, &normalized) != kResultOk || offset != 0) continue;
        } else {
            if (queue->vtbl->getPoint(queue, points - 1, &offset, &normalized) != kResultOk || offset <= 0) continue;
        }
        // A NaN would pass mapping and clamping unchanged and end up in a
        // saved state that setState refuses.
        if (valueIsNaN(normalized)) continue;

        // Every queue is a change of the one parameter, the cutoff.
        double plain = paramClamp(cutoff, paramAdjust(cutoff, paramNormalizedToPlain(cutoff, normalized)));
        if (!(plain == (double)plugin->parameterInValues[parameterIndexCutoff])) {
            float value = (float)plain;
            plugin->parameterInValues[parameterIndexCutoff] = value;
            if (locked) {
                plugin->parameterInShared[parameterIndexCutoff] = value;
                engineSetParameter(&plugin->engine, engineParamCutoff, value);
            }
        }
    }

    if (locked) pluginLockRelease(plugin);
}

// ------------------------------------------------------------------- state

// Main thread (or any thread but the audio thread). Accepts exactly 4 bytes
// holding a number; the value reaches the engine at the next pass.
tresult VST3_API pluginSetState(IComponent* self, IBStream* state) {
    pluginObject* plugin = pluginFromIComponent(self);
    float loaded;
    if (!stateReadCutoff(state, stateExactLength, &loaded)) return kResultFalse;

    const parameterDescription* cutoff = &parameterInData[parameterIndexCutoff];
    const float value = (float)paramClamp(cutoff, paramAdjust(cutoff, (double)loaded));

    pluginLockTake(plugin);
    plugin->synced = 0;
    plugin->stateLoaded = 1;
    plugin->parameterInShared[parameterIndexCutoff] = value;
    pluginLockRelease(plugin);
    return kResultOk;
}

// Main thread (or any thread but the audio thread). One write of 4 bytes,
// after the lock is released; only the count written decides. An object
// that was never initialized has no cutoff to save.
tresult VST3_API pluginGetState(IComponent* self, IBStream* state) {
    pluginObject* plugin = pluginFromIComponent(self);
    if (!state || !plugin->initializedOnce) return kResultFalse;
    plugin->stateStream = state;

    uint8_t* buffer = (uint8_t*)malloc(sizeof(float));
    if (!buffer) return kResultFalse;

    pluginLockTake(plugin);
    plugin->synced = 0;
    memcpy(buffer, &plugin->parameterInShared[parameterIndexCutoff], sizeof(float));
    pluginLockRelease(plugin);

    int32 written = 0;
    plugin->stateStream->vtbl->write(plugin->stateStream, buffer, (int32)sizeof(float), &written);
    free(buffer);
    return written == (int32)sizeof(float) ? kResultOk : kResultFalse;
}
