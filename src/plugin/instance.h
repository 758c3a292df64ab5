// The one plug-in instance that every format's record embeds: the engine and
// the hand-over of the parameter values between a host's audio thread and
// its state operations (which may overlap the audio). What the plug-in does
// with what a host hands it is decided here, once: which rates it runs at,
// what becomes of a value (adjusted and clamped into its range; a NaN
// refused), how the state's bytes hold the cutoff, and where it starts. A
// format's face only translates its calls into these.
//
// The audio side owns parameterInValues. parameterInShared, synced and
// stateLoaded are touched only under syncLock, and the audio side writes the
// engine's parameters only while it holds the lock, so between passes the
// engine runs with parameterInShared (until a loaded state brings a new one).
// The audio side tries the lock once per pass and never waits; a pass that
// misses it records the change on its side, and a later pass publishes it.
// Nothing here allocates or calls the system but the state side's yield.
// Every operation that takes the lock is inline, so that a module whose
// format has no state side (LV2) holds no yield at all.
#pragma once

#include <stdint.h>

#include "engine.h"
#include "factory_presets.h"
#include "machine.h"
#include "parameters.h"

struct pluginInstance {
    effectEngine engine;
    float parameterInValues[parameterCount];  // audio side, as last applied
    float parameterInShared[parameterCount];  // exchanged with the state side, under syncLock
    volatile uint8_t syncLock;                // 0 free, 1 held; atomic exchange only
    uint8_t synced;                           // under syncLock
    uint8_t stateLoaded;                      // under syncLock
};

// ------------------------------------------------------------------ create

// Any thread: parameter index's value before any host says otherwise.
double instanceDefaultValue(int index);

// Main thread, when the format makes or initializes an instance: every
// parameter at its default, in the engine too; the lock free, nothing to
// reconcile.
void instanceInit(pluginInstance* instance);

// ---------------------------------------------------------------- activate

// Main thread, at activation, when no audio call runs: a loaded state (or a
// change a locked-out pass recorded) reaches the engine first; then, at a
// rate the plug-in runs at, the engine takes the rate and is reset, settled
// on its values with silent memory, so that a song plays at its saved values
// from its first sample. A rate that is no finite positive number in single
// precision (the engine's), or above the fastest rate hosts offer twice
// over, is refused and false returned: the engine keeps its rate, and its
// coefficients stay finite.
inline bool instanceActivate(pluginInstance* instance, double sampleRate);

// The same for a format that runs no state operation beside the instance's
// other calls (LV2), without the lock.
inline bool instanceActivateUnshared(pluginInstance* instance, double sampleRate);

// Any thread: whether activation accepts the rate, for a format that
// refuses an instance at a rate before it makes one (LV2's instantiate).
bool instanceRateAccepted(double sampleRate);

// Main thread: activation's second step, with the values in force already
// in the engine: the rate judged, taken and the engine reset.
bool instanceStartAtRate(pluginInstance* instance, double sampleRate);

// Audio thread (or the main thread while no audio call runs): the filter
// settled on its values, from silent memory; the values stay.
inline void instanceSettle(pluginInstance* instance) {
    engineReset(&instance->engine);
}

// ------------------------------------------------------ a value from a host

// Any thread: the value a host's plain value becomes, in every format and
// for every way it comes (an automation point, a state, a text, a control
// port): adjusted to the parameter's steps and clamped into its range, so
// that an infinity becomes the range's end. False for a NaN, which is
// refused: the value in force stays.
// A NaN would pass the steps and the clamp unchanged and end up in a saved
// state that a load refuses. Inline, as the next: a format's audio thread
// takes them for every value a host hands over.
inline bool instanceValueFromHost(int index, double plain, double* value) {
    if (valueIsNaN(plain)) return false;
    const parameterDescription* param = &parameterInData[index];
    *value = paramClamp(param, paramAdjust(param, plain));
    return true;
}

// Any thread: the same for a normalized value (0..1), mapped by the
// parameter's law first.
inline bool instanceValueFromNormalized(int index, double normalized, double* value) {
    if (valueIsNaN(normalized)) return false;
    return instanceValueFromHost(index, paramNormalizedToPlain(&parameterInData[index], normalized), value);
}

// -------------------------------------------- apply at a block's start or a sample

// Audio side, at a pass's start: one try of the lock, never a second one;
// when held, the three places of each value are brought back to one after a
// state operation. The pass hands its result to instanceApply and
// instancePassEnd.
inline bool instancePassBegin(pluginInstance* instance);
inline void instancePassEnd(pluginInstance* instance, bool locked);

// Audio side, inside a pass: a value from a host (instanceValueFromHost's),
// from the sample it is applied at on: recorded always; published and handed
// to the engine only while the pass holds the lock. A format that never
// overlaps its audio with a state operation passes locked = true.
inline void instanceApply(pluginInstance* instance, bool locked, int index, double value);

// --------------------------------------------------------------- the state

// The state: the cutoff in Hz, one IEEE single-precision float in
// little-endian byte order, and nothing else.
enum { instanceStateSize = 4 };

// Any thread: the state's bytes of a cutoff, and the value the bytes load
// (instanceValueFromHost's; false for a NaN, which is refused).
void instanceStateEncode(float cutoff, uint8_t bytes[instanceStateSize]);
bool instanceStateDecode(const uint8_t bytes[instanceStateSize], double* cutoff);

// State side (main thread): the state's bytes for the values in force.
inline void instanceStateSave(pluginInstance* instance, uint8_t bytes[instanceStateSize]);

// State side (main thread): loads a state's bytes for the next pass (or the
// next activation, settled). False, with the values in force unchanged, for
// bytes instanceStateDecode refuses.
inline bool instanceStateLoad(pluginInstance* instance, const uint8_t bytes[instanceStateSize]);

// State side (main thread): loads a factory preset as its state would load:
// its values through instanceValueFromHost, for the next pass (or the next
// activation, settled). False, with the values in force unchanged, for a
// value the rule refuses.
inline bool instancePresetLoad(pluginInstance* instance, const factoryPreset* preset);

// State side (main thread): the value in force, as a state saved now holds it.
inline float instanceValueInForce(pluginInstance* instance, int index);

// Either side, under the lock: brings the three places of each value back to
// one after a state operation.
inline void instanceReconcileLocked(pluginInstance* instance) {
    if (!instance->synced) {
        for (int index = 0; index < parameterCount; index++) {
            if (instance->stateLoaded) {
                // A loaded state wins over a change recorded while it was loading.
                instance->parameterInValues[index] = instance->parameterInShared[index];
                engineSetParameter(&instance->engine, index, instance->parameterInShared[index]);
            } else {
                float recorded = instance->parameterInValues[index];
                float shared = instance->parameterInShared[index];
                if (!(recorded == shared)) {
                    // Publish a change that an earlier pass could only record.
                    instance->parameterInShared[index] = recorded;
                    engineSetParameter(&instance->engine, index, recorded);
                }
            }
        }
    }
    instance->synced = 1;
    instance->stateLoaded = 0;
}

inline bool instancePassBegin(pluginInstance* instance) {
    const bool locked = spinFlagTry(&instance->syncLock);
    if (locked) instanceReconcileLocked(instance);
    return locked;
}

inline void instancePassEnd(pluginInstance* instance, bool locked) {
    if (locked) spinFlagRelease(&instance->syncLock);
}

inline void instanceApply(pluginInstance* instance, bool locked, int index, double value) {
    if (value == (double)instance->parameterInValues[index]) return;
    float rounded = (float)value;
    instance->parameterInValues[index] = rounded;
    if (locked) {
        instance->parameterInShared[index] = rounded;
        engineSetParameter(&instance->engine, index, rounded);
    }
}

inline bool instanceActivateUnshared(pluginInstance* instance, double sampleRate) {
    instanceReconcileLocked(instance);
    return instanceStartAtRate(instance, sampleRate);
}

// Waits for the lock like the state side, since a state operation may still
// run on another thread.
inline bool instanceActivate(pluginInstance* instance, double sampleRate) {
    spinFlagTake(&instance->syncLock);
    instanceReconcileLocked(instance);
    spinFlagRelease(&instance->syncLock);
    return instanceStartAtRate(instance, sampleRate);
}

inline float instanceValueInForce(pluginInstance* instance, int index) {
    spinFlagTake(&instance->syncLock);
    instance->synced = 0;
    const float value = instance->parameterInShared[index];
    spinFlagRelease(&instance->syncLock);
    return value;
}

inline void instanceStateSave(pluginInstance* instance, uint8_t bytes[instanceStateSize]) {
    instanceStateEncode(instanceValueInForce(instance, parameterIndexCutoff), bytes);
}

// State side: a loaded cutoff, already through the value rule, handed over
// as a state load hands it over.
inline void instanceLoadCutoff(pluginInstance* instance, double cutoff) {
    spinFlagTake(&instance->syncLock);
    instance->synced = 0;
    instance->stateLoaded = 1;
    instance->parameterInShared[parameterIndexCutoff] = (float)cutoff;
    spinFlagRelease(&instance->syncLock);
}

inline bool instanceStateLoad(pluginInstance* instance, const uint8_t bytes[instanceStateSize]) {
    double cutoff = 0.0;
    if (!instanceStateDecode(bytes, &cutoff)) return false;
    instanceLoadCutoff(instance, cutoff);
    return true;
}

inline bool instancePresetLoad(pluginInstance* instance, const factoryPreset* preset) {
    double cutoff = 0.0;
    if (!preset || !instanceValueFromHost(parameterIndexCutoff, preset->cutoff, &cutoff)) return false;
    instanceLoadCutoff(instance, cutoff);
    return true;
}
