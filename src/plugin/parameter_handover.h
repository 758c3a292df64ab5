// The lock-free hand-over of the parameter values between a host's audio
// thread and its state operations (which may overlap the audio), for any
// format's processor record that carries these fields:
//
//   effectEngine engine;
//   float parameterInValues[parameterCount];   audio side, as last applied
//   float parameterInShared[parameterCount];   exchanged with the state side, under syncLock
//   volatile uint8_t syncLock;                 0 free, 1 held; atomic exchange only
//   uint8_t synced, stateLoaded;               under syncLock
//
// The audio side owns parameterInValues. parameterInShared, synced and
// stateLoaded are touched only under syncLock, and the audio side writes the
// engine's parameters only while it holds the lock, so between passes the
// engine runs with parameterInShared (until a loaded state brings a new one).
// The audio side tries the lock once per pass and never waits; a pass that
// misses it records the change on its side, and a later pass publishes it.
// Nothing here allocates or calls the system but the state side's yield.
#pragma once

#include <stdint.h>

#include "engine.h"
#include "machine.h"
#include "parameters.h"

// State side (main thread): waits as long as it takes, yielding in between.
inline void handOverLockTake(volatile uint8_t* lock) {
    while (platformExchange8(lock, 1) != 0) platformYield();
}

// Audio side (audio thread): one attempt, never a second one.
inline bool handOverLockTry(volatile uint8_t* lock) {
    return platformExchange8(lock, 1) == 0;
}

// Either side, on its thread: only the holder releases.
inline void handOverLockRelease(volatile uint8_t* lock) {
    platformExchange8(lock, 0);
}

// Either side, under the lock: brings the three places of each value back to
// one after a state operation.
template <typename Owner>
inline void handOverReconcileLocked(Owner* owner) {
    if (!owner->synced) {
        for (int index = 0; index < parameterCount; index++) {
            if (owner->stateLoaded) {
                // A loaded state wins over a change recorded while it was loading.
                owner->parameterInValues[index] = owner->parameterInShared[index];
                engineSetParameter(&owner->engine, index, owner->parameterInShared[index]);
            } else {
                float recorded = owner->parameterInValues[index];
                float shared = owner->parameterInShared[index];
                if (!(recorded == shared)) {
                    // Publish a change that an earlier pass could only record.
                    owner->parameterInShared[index] = recorded;
                    engineSetParameter(&owner->engine, index, recorded);
                }
            }
        }
    }
    owner->synced = 1;
    owner->stateLoaded = 0;
}

// Audio side: a new plain value from the host (already adjusted and
// clamped). Recorded always; published and handed to the engine only while
// the pass holds the lock.
template <typename Owner>
inline void handOverApply(Owner* owner, bool locked, int index, double plain) {
    if (plain == (double)owner->parameterInValues[index]) return;
    float value = (float)plain;
    owner->parameterInValues[index] = value;
    if (locked) {
        owner->parameterInShared[index] = value;
        engineSetParameter(&owner->engine, index, value);
    }
}

// State side: a loaded value (adjusted and clamped) for the next pass.
template <typename Owner>
inline void handOverLoad(Owner* owner, int index, float value) {
    handOverLockTake(&owner->syncLock);
    owner->synced = 0;
    owner->stateLoaded = 1;
    owner->parameterInShared[index] = value;
    handOverLockRelease(&owner->syncLock);
}

// State side: the value in force, for a state to save.
template <typename Owner>
inline float handOverRead(Owner* owner, int index) {
    handOverLockTake(&owner->syncLock);
    owner->synced = 0;
    float value = owner->parameterInShared[index];
    handOverLockRelease(&owner->syncLock);
    return value;
}
