// The processor's faces: interface queries and the shared reference count,
// initialize and terminate, the buses and their arrangements, and the small
// processing queries. The state operations live in processor_state.cpp, the
// audio path in processor_audio.cpp.
#include "processor.h"

#include <stdlib.h>
#include <string.h>

#include "description.h"

using namespace vst3;

// ------------------------------------------------------------ FUnknown, common

// The interfaces the processor answers, each by its face.
static constexpr faceEntry pluginFaces[] = {
    {&FUnknown_iid, offsetof(pluginObject, vtblIComponent)},
    {&IPluginBase_iid, offsetof(pluginObject, vtblIComponent)},
    {&IComponent_iid, offsetof(pluginObject, vtblIComponent)},
    {&IAudioProcessor_iid, offsetof(pluginObject, vtblIAudioProcessor)},
    {&IProcessContextRequirements_iid, offsetof(pluginObject, vtblIProcessContextRequirements)},
};

// Any thread.
const faceEntry* pluginFaceFor(const void* iid) {
    return faceFind(pluginFaces, iid);
}

// Any thread the host allows: the same answers through every face.
static tresult objectQueryInterface(pluginObject* plugin, const TUID iid, void** obj) {
    return faceQueryInterface(plugin, pluginFaceFor(iid), obj);
}

// Any thread, on several at once too. The last release frees the block; the
// host context is borrowed, so nothing else is given back.
static uint32 objectRelease(pluginObject* plugin) {
    uint32 count = objectCountDown(plugin);
    if (count == 0) free(plugin);
    return count;
}

// ------------------------------------------------------------------ IComponent

typedef faceUnknownSlots<pluginObject, IComponent, pluginFromIComponent> pluginIComponentUnknown;

// Main thread. Gives every field its first value; a null context succeeds but
// leaves the object uninitialized.
static tresult VST3_API pluginInitialize(IComponent* self, FUnknown* context) {
    pluginObject* plugin = pluginFromIComponent(self);
    if (plugin->hostContext) return kResultFalse;
    plugin->hostContext = context;

    instanceInit(&plugin->instance);

    plugin->active = 0;
    plugin->inputBusActive = 0;
    plugin->outputBusActive = 0;
    plugin->scratchMemory = nullptr;
    plugin->initializedOnce = 1;
    return kResultOk;
}

// Main thread. The object may be initialized again afterwards.
static tresult VST3_API pluginTerminate(IComponent* self) {
    pluginObject* plugin = pluginFromIComponent(self);
    plugin->hostContext = nullptr;
    if (plugin->scratchMemory) {
        free(plugin->scratchMemory);
        plugin->scratchMemory = nullptr;
    }
    return kResultOk;
}

// Main thread.
static tresult VST3_API pluginGetControllerClassId(IComponent*, TUID classId) {
    if (!classId) return kResultFalse;
    memcpy(classId, dataControllerCID.bytes, sizeof(TUID));
    return kResultOk;
}

// Main thread.
static tresult VST3_API pluginSetIoMode(IComponent*, IoMode) {
    return kNotImplemented;
}

// Main thread: one audio input bus and one audio output bus, no event buses.
static int32 VST3_API pluginGetBusCount(IComponent*, MediaType type, BusDirection dir) {
    return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

// Main thread.
static tresult VST3_API pluginGetBusInfo(IComponent*, MediaType type, BusDirection dir, int32 index, BusInfo* bus) {
    if (!bus) return kInvalidArgument;
    if (type != kAudio || index != 0) return kInvalidArgument;
    if (dir == kInput) {
        *bus = busInfoAudioInput;
    } else if (dir == kOutput) {
        *bus = busInfoAudioOutput;
    } else {
        return kInvalidArgument;
    }
    return kResultOk;
}

// Main thread.
static tresult VST3_API pluginGetRoutingInfo(IComponent*, RoutingInfo*, RoutingInfo*) {
    return kNotImplemented;
}

// Main thread. The flags take effect at the next setActive(true).
static tresult VST3_API pluginActivateBus(IComponent* self, MediaType type, BusDirection dir, int32 index,
                                          TBool state) {
    pluginObject* plugin = pluginFromIComponent(self);
    if (type != kAudio || index != 0) return kInvalidArgument;
    if (dir == kInput) {
        plugin->inputBusActive = state;
    } else if (dir == kOutput) {
        plugin->outputBusActive = state;
    } else {
        return kInvalidArgument;
    }
    return kResultOk;
}

const IComponentVtbl pluginVtblIComponent = {
    pluginIComponentUnknown::queryInterface,
    pluginIComponentUnknown::addRef,
    pluginIComponentUnknown::release,
    pluginInitialize,
    pluginTerminate,
    pluginGetControllerClassId,
    pluginSetIoMode,
    pluginGetBusCount,
    pluginGetBusInfo,
    pluginGetRoutingInfo,
    pluginActivateBus,
    pluginSetActive,
    pluginSetState,
    pluginGetState,
};

// ------------------------------------------------------------- IAudioProcessor

typedef faceUnknownSlots<pluginObject, IAudioProcessor, pluginFromIAudioProcessor> pluginIAudioProcessorUnknown;

// Main thread. Mono in, mono out, and nothing else; nothing is stored. A
// count is only believed together with its array.
static tresult VST3_API pluginSetBusArrangements(IAudioProcessor*, SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts) {
    if (numIns < 0 || numOuts < 0) return kInvalidArgument;
    if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kInvalidArgument;
    if (numIns == 1 && numOuts == 1 && inputs[0] == kSpeakerM && outputs[0] == kSpeakerM) return kResultOk;
    return kResultFalse;
}

// Main thread.
static tresult VST3_API pluginGetBusArrangement(IAudioProcessor*, BusDirection dir, int32 index,
                                                SpeakerArrangement* arr) {
    if (!arr) return kInvalidArgument;
    if ((dir != kInput && dir != kOutput) || index != 0) return kInvalidArgument;
    *arr = kSpeakerM;
    return kResultOk;
}

// Main thread: 32-bit samples only.
static tresult VST3_API pluginCanProcessSampleSize(IAudioProcessor*, int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultOk : kNotImplemented;
}

// Main thread.
static uint32 VST3_API pluginGetLatencySamples(IAudioProcessor*) {
    return 0;
}

// Main thread.
static tresult VST3_API pluginSetProcessing(IAudioProcessor*, TBool) {
    return kNotImplemented;
}

// Main thread.
static uint32 VST3_API pluginGetTailSamples(IAudioProcessor*) {
    return 0;
}

const IAudioProcessorVtbl pluginVtblIAudioProcessor = {
    pluginIAudioProcessorUnknown::queryInterface,
    pluginIAudioProcessorUnknown::addRef,
    pluginIAudioProcessorUnknown::release,
    pluginSetBusArrangements,
    pluginGetBusArrangement,
    pluginCanProcessSampleSize,
    pluginGetLatencySamples,
    pluginSetupProcessing,
    pluginSetProcessing,
    pluginProcess,
    pluginGetTailSamples,
};

// ------------------------------------------------- IProcessContextRequirements

typedef faceUnknownSlots<pluginObject, IProcessContextRequirements, pluginFromIProcessContextRequirements>
    pluginIProcessContextRequirementsUnknown;

// Main thread: the processor needs no ProcessContext field.
static uint32 VST3_API pluginGetProcessContextRequirements(IProcessContextRequirements*) {
    return 0;
}

const IProcessContextRequirementsVtbl pluginVtblIProcessContextRequirements = {
    pluginIProcessContextRequirementsUnknown::queryInterface,
    pluginIProcessContextRequirementsUnknown::addRef,
    pluginIProcessContextRequirementsUnknown::release,
    pluginGetProcessContextRequirements,
};
