// The cutoff's hand-over between the audio thread and the state operations
// (the core's parameter_handover.h, over the processor's fields), and the
// processor's state: one little-endian float, the cutoff in Hz.
#include <stdlib.h>
#include <string.h>

#include "../plugin/parameter_handover.h"
#include "../plugin/value_checks.h"
#include "processor.h"
#include "state_stream.h"

using namespace vst3;

// ---------------------------------------------------------------- spin flag

// State side (main thread): waits as long as it takes, yielding in between.
void pluginLockTake(pluginObject* plugin) {
    handOverLockTake(&plugin->syncLock);
}

// Audio side (audio thread): one attempt, never a second one.
bool pluginLockTry(pluginObject* plugin) {
    return handOverLockTry(&plugin->syncLock);
}

// Either side, on its thread: only the holder releases.
void pluginLockRelease(pluginObject* plugin) {
    handOverLockRelease(&plugin->syncLock);
}

// ------------------------------------------------------------ parameter pass

// Main thread, at activation, when no process call runs: waits for the lock
// like the state side, since setState may still run on another thread.
void pluginReconcile(pluginObject* plugin) {
    pluginLockTake(plugin);
    handOverReconcileLocked(plugin);
    pluginLockRelease(plugin);
}

// Audio thread, twice per block.
void processParams(pluginObject* plugin, ProcessData* data, bool before) {
    const parameterDescription* cutoff = &parameterInData[parameterIndexCutoff];
    const bool locked = pluginLockTry(plugin);

    if (locked) handOverReconcileLocked(plugin);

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
        handOverApply(plugin, locked, parameterIndexCutoff, plain);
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

    handOverLoad(plugin, parameterIndexCutoff, value);
    return kResultOk;
}

// Main thread (or any thread but the audio thread). One write of 4 bytes,
// after the lock is released; only the count written decides. An object
// that was never initialized has no cutoff to save.
tresult VST3_API pluginGetState(IComponent* self, IBStream* state) {
    pluginObject* plugin = pluginFromIComponent(self);
    if (!state || !plugin->initializedOnce) return kResultFalse;
    // Recorded for the call in progress, but written through the call's own
    // argument: a second getState on another thread may record its stream
    // meanwhile.
    platformStorePointer((void* volatile*)&plugin->stateStream, state);

    uint8_t* buffer = (uint8_t*)malloc(sizeof(float));
    if (!buffer) return kResultFalse;

    const float value = handOverRead(plugin, parameterIndexCutoff);
    memcpy(buffer, &value, sizeof(float));

    int32 written = 0;
    state->vtbl->write(state, buffer, (int32)sizeof(float), &written);
    free(buffer);
    return written == (int32)sizeof(float) ? kResultOk : kResultFalse;
}
