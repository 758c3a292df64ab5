// The audio processor component: one heap block per instance that presents
// IComponent, IAudioProcessor and IProcessContextRequirements through three
// faces at its start, and embeds the effect engine by value.
//
// Threads: process (and processParams inside it) runs on the host's audio
// thread; every other operation on the host's main thread. setState and
// getState may overlap process; the cutoff crosses between them only under
// the instance's one-byte spin flag syncLock.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../plugin/instance.h"
#include "faces.h"
#include "vst3_abi.h"

struct pluginObject {
    const vst3::IComponentVtbl* vtblIComponent;
    const vst3::IAudioProcessorVtbl* vtblIAudioProcessor;
    const vst3::IProcessContextRequirementsVtbl* vtblIProcessContextRequirements;
    uint32_t refCount;  // atomic steps only (faces.h)
    vst3::FUnknown* hostContext;  // borrowed; null while not initialized
    // The engine and the hand-over fields (parameterInValues,
    // parameterInShared, syncLock, synced, stateLoaded) with their rules.
    pluginInstance instance;
    float sampleRate;  // as setupProcessing gave it; judged at activation
    float* inputBuffers[1];
    float* outputBuffers[1];
    uint8_t active;
    uint8_t inputBusActive;
    uint8_t outputBusActive;
    void* scratchMemory;      // the engine needs none: always null
    vst3::IBStream* stateStream;  // borrowed: the latest getState's stream, recorded only
    // 1 from the first initialize on. Before it no field holds a value the
    // filter or a saved state may use: the object stays silent and saves none.
    uint8_t initializedOnce;
};

// The faces a host holds are the first three words, in this order.
static_assert(offsetof(pluginObject, vtblIComponent) == 0, "IComponent face is the object's address");
static_assert(offsetof(pluginObject, vtblIAudioProcessor) == sizeof(void*), "IAudioProcessor face");
static_assert(offsetof(pluginObject, vtblIProcessContextRequirements) == 2 * sizeof(void*),
              "IProcessContextRequirements face");
static_assert(sizeof(pluginObject::inputBuffers) == sizeof(float*), "one input channel pointer");
static_assert(sizeof(pluginObject::outputBuffers) == sizeof(float*), "one output channel pointer");

extern const vst3::IComponentVtbl pluginVtblIComponent;
extern const vst3::IAudioProcessorVtbl pluginVtblIAudioProcessor;
extern const vst3::IProcessContextRequirementsVtbl pluginVtblIProcessContextRequirements;

// Any thread: from each face to the object; each helper takes only its face.
inline pluginObject* pluginFromIComponent(vst3::IComponent* face) {
    return (pluginObject*)((char*)face - offsetof(pluginObject, vtblIComponent));
}
inline pluginObject* pluginFromIAudioProcessor(vst3::IAudioProcessor* face) {
    return (pluginObject*)((char*)face - offsetof(pluginObject, vtblIAudioProcessor));
}
inline pluginObject* pluginFromIProcessContextRequirements(vst3::IProcessContextRequirements* face) {
    return (pluginObject*)((char*)face - offsetof(pluginObject, vtblIProcessContextRequirements));
}

// Any thread: the face that answers an interface identifier, for
// queryInterface and createInstance alike; null for one the processor lacks.
const faceEntry* pluginFaceFor(const void* iid);

// The instance's spin flag, for the processor (processor_state.cpp). The
// state side (main thread) takes the lock and waits (yielding) as long as it
// has to; the audio thread tries once.
void pluginLockTake(pluginObject* plugin);
bool pluginLockTry(pluginObject* plugin);
void pluginLockRelease(pluginObject* plugin);

// Applies the host's parameter changes: before the block the points at offset
// 0, after it the last point inside the block. Audio thread. Before the
// block, false when no queue holds a point for the pass after it (a pass
// that then applies nothing; a state loaded meanwhile waits for the next
// block's first pass, before any sample it would filter).
bool processParams(pluginObject* plugin, vst3::ProcessData* data, bool before);

// IComponent (processor_audio.cpp, processor_state.cpp), main thread; setState
// and getState may overlap process.
vst3::tresult VST3_API pluginSetActive(vst3::IComponent* self, vst3::TBool state);
vst3::tresult VST3_API pluginSetState(vst3::IComponent* self, vst3::IBStream* state);
vst3::tresult VST3_API pluginGetState(vst3::IComponent* self, vst3::IBStream* state);

// IAudioProcessor (processor_audio.cpp): setupProcessing on the main thread,
// process on the audio thread.
vst3::tresult VST3_API pluginSetupProcessing(vst3::IAudioProcessor* self, vst3::ProcessSetup* setup);
vst3::tresult VST3_API pluginProcess(vst3::IAudioProcessor* self, vst3::ProcessData* data);
