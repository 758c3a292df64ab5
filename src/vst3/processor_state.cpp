// The processor's parameter pass and its state, translated into the
// instance's operations: the cutoff's hand-over between the audio thread
// and the state operations, the value rule and the state's bytes are the
// instance's.
#include <stdlib.h>

#include "processor.h"
#include "state_stream.h"

using namespace vst3;

// ---------------------------------------------------------------- spin flag

// State side (main thread): waits as long as it takes, yielding in between.
void pluginLockTake(pluginObject* plugin) {
    spinFlagTake(&plugin->instance.syncLock);
}

// Audio side (audio thread): one attempt, never a second one.
bool pluginLockTry(pluginObject* plugin) {
    return spinFlagTry(&plugin->instance.syncLock);
}

// Either side, on its thread: only the holder releases.
void pluginLockRelease(pluginObject* plugin) {
    spinFlagRelease(&plugin->instance.syncLock);
}

// ------------------------------------------------------------ parameter pass

// Audio thread, twice per block: before it the points at offset 0, after it
// the last point inside the block.
bool processParams(pluginObject* plugin, ProcessData* data, bool before) {
    const bool locked = instancePassBegin(&plugin->instance);

    // Before the block: whether a queue may hold a point for the pass after
    // it, which otherwise has nothing to apply.
    bool pointInside = false;
    IParameterChanges* changes = data->inputParameterChanges;
    int32 count = changes ? changes->vtbl->getParameterCount(changes) : 0;
    for (int32 i = 0; i < count; i++) {
        IParamValueQueue* queue = changes->vtbl->getParameterData(changes, i);
        if (!queue) {
            pointInside = true;
            continue;
        }
        int32 points = queue->vtbl->getPointCount(queue);
        if (points <= 0) continue;

        int32 offset = 0;
        ParamValue normalized = 0.0;
        if (before) {
            const bool read = queue->vtbl->getPoint(queue, 0, &offset, &normalized) == kResultOk;
            if (!read || points > 1 || offset != 0) pointInside = true;
            if (!read || offset != 0) continue;
        } else {
            if (queue->vtbl->getPoint(queue, points - 1, &offset, &normalized) != kResultOk || offset <= 0) continue;
        }
        // Every queue is a change of the one parameter, the cutoff.
        double value = 0.0;
        if (instanceValueFromNormalized(parameterIndexCutoff, normalized, &value))
            instanceApply(&plugin->instance, locked, parameterIndexCutoff, value);
    }

    instancePassEnd(&plugin->instance, locked);
    return pointInside;
}

// ------------------------------------------------------------------- state

// Main thread (or any thread but the audio thread). Accepts exactly the
// state's 4 bytes when the instance does; the value reaches the engine at
// the next pass.
tresult VST3_API pluginSetState(IComponent* self, IBStream* state) {
    pluginObject* plugin = pluginFromIComponent(self);
    uint8_t bytes[instanceStateSize];
    if (!stateReadBytes(state, stateExactLength, bytes)) return kResultFalse;
    return instanceStateLoad(&plugin->instance, bytes) ? kResultOk : kResultFalse;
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

    uint8_t* buffer = (uint8_t*)malloc(instanceStateSize);
    if (!buffer) return kResultFalse;
    instanceStateSave(&plugin->instance, buffer);

    int32 written = 0;
    state->vtbl->write(state, buffer, (int32)instanceStateSize, &written);
    free(buffer);
    return written == (int32)instanceStateSize ? kResultOk : kResultFalse;
}
