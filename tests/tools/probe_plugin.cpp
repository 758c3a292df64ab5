// A second VST 3 module for testing the host with: a single-component
// plug-in (the component is its own edit controller) behind a first-
// generation factory (IPluginFactory only), with one linear parameter
// "Level" (0..100 %). Its output is the input plus the parameter's current
// normalized value, where every point of the block's queue takes effect at
// its own sample offset — so the output shows exactly what the host sent,
// and where. Its state is the normalized value as an 8-byte double.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vst3/vst3_abi.h"

using namespace vst3;

namespace {

// Lets a host create a small mono effect whose component, processor and controller faces are
// members of one heap object. A host gets the static factory, creates an instance by class ID, and
// reaches the other faces through queryInterface. The faces share one reference count and one
// level, so a value set by restored state or a processed block is what the controller reads back
// at once. The vtables at the end of each section tie the plain functions to the interfaces.
constexpr Uid probeCid = makeUid(0x5E1F0A11, 0x2B3C4D5E, 0x6F708192, 0xA3B4C5D6);
// The one ID tied to a value. pProcess picks its queue by this ID and not by index, so a host that
// mixes up index 0 and ID 7 shows up as an unchanged level.
constexpr ParamID levelId = 7;

// Each face is a separate member with its own vtable pointer, so the address a host holds differs
// per interface although the object is the same. The memory comes from calloc and goes back
// through free, so members must stay plain data that needs no constructor or destructor.
struct Probe {
    IComponent component;
    IAudioProcessor processor;
    IEditController controller;
    uint32 refs;
    double level;  // normalized
};

template <typename Face>
Probe* probeOf(Face* face, size_t offset) {
    // Steps back from the embedded face to the start of the Probe. This holds only if the offset
    // belongs to the very member the pointer refers to, which is why the three wrappers below pair
    // each face type with its own offset.
    return (Probe*)((char*)face - offset);
}
Probe* fromComponent(IComponent* f) { return probeOf(f, offsetof(Probe, component)); }
Probe* fromProcessor(IAudioProcessor* f) { return probeOf(f, offsetof(Probe, processor)); }
Probe* fromController(IEditController* f) { return probeOf(f, offsetof(Probe, controller)); }

tresult query(Probe* p, const TUID iid, void** obj) {
    // FUnknown gives the component face whichever face was asked, so a host can compare FUnknown
    // pointers to tell whether two interfaces belong to one object. IPluginBase is answered with
    // the component face too.
    if (uidEqual(iid, FUnknown_iid) || uidEqual(iid, IComponent_iid) || uidEqual(iid, IPluginBase_iid))
        *obj = &p->component;
    else if (uidEqual(iid, IAudioProcessor_iid))
        *obj = &p->processor;
    else if (uidEqual(iid, IEditController_iid))
        *obj = &p->controller;
    else {
        *obj = nullptr;
        return kNoInterface;
    }
    // Each successful query hands the caller a reference it must release; a refused one leaves the
    // count alone.
    p->refs++;
    return kResultOk;
}
uint32 addRef(Probe* p) { return ++p->refs; }
uint32 release(Probe* p) {
    uint32 left = --p->refs;
    // The count covers all three faces, so the last release through one of them ends the others as
    // well.
    if (!left) std::free(p);
    return left;
}

// Widens plain ASCII text to TChar and ends it with a zero. It takes no size, so the caller must
// provide room for the text plus the terminator.
void copyText(TChar* out, const char* text) {
    size_t i = 0;
    for (; text[i]; i++) out[i] = (TChar)text[i];
    out[i] = 0;
}

// --------------------------------------------------------------- IComponent
tresult VST3_API cQuery(IComponent* f, const TUID iid, void** obj) { return query(fromComponent(f), iid, obj); }
uint32 VST3_API cAddRef(IComponent* f) { return addRef(fromComponent(f)); }
uint32 VST3_API cRelease(IComponent* f) { return release(fromComponent(f)); }
tresult VST3_API cInitialize(IComponent*, FUnknown*) { return kResultOk; }
tresult VST3_API cTerminate(IComponent*) { return kResultOk; }
// There is no separate controller class to name. The host finds the controller by querying the
// component for IEditController.
tresult VST3_API cGetControllerClassId(IComponent*, TUID) { return kResultFalse; }
tresult VST3_API cSetIoMode(IComponent*, IoMode) { return kResultOk; }
int32 VST3_API cGetBusCount(IComponent*, MediaType type, BusDirection) { return type == kAudio ? 1 : 0; }
tresult VST3_API cGetBusInfo(IComponent*, MediaType type, BusDirection dir, int32 index, BusInfo* bus) {
    if (type != kAudio || index != 0) return kInvalidArgument;
    // Clearing first gives fields not set below a defined zero value.
    std::memset(bus, 0, sizeof *bus);
    bus->mediaType = kAudio;
    bus->direction = dir;
    bus->channelCount = 1;
    copyText(bus->name, dir == kInput ? "Probe in" : "Probe out");
    bus->busType = kMain;
    bus->flags = kDefaultActive;
    return kResultOk;
}
tresult VST3_API cGetRoutingInfo(IComponent*, RoutingInfo*, RoutingInfo*) { return kNotImplemented; }
tresult VST3_API cActivateBus(IComponent*, MediaType, BusDirection, int32, TBool) { return kResultOk; }
tresult VST3_API cSetActive(IComponent*, TBool) { return kResultOk; }
tresult VST3_API cSetState(IComponent* f, IBStream* s) {
    double value;
    int32 got = 0;
    // The value is read into a local first, so a failed or short read, say 4 of 8 bytes, leaves
    // the current level as it was.
    if (s->vtbl->read(s, &value, sizeof value, &got) != kResultOk || got != (int32)sizeof value) return kResultFalse;
    fromComponent(f)->level = value;
    return kResultOk;
}
tresult VST3_API cGetState(IComponent* f, IBStream* s) {
    double value = fromComponent(f)->level;
    int32 put = 0;
    return s->vtbl->write(s, &value, sizeof value, &put) == kResultOk && put == (int32)sizeof value ? kResultOk
                                                                                                    : kResultFalse;
}
// The entries are matched by position, so they must follow the order of the vtable's declaration.
// Neighbours with the same signature, such as cAddRef and cRelease, would swap without a compile
// error.
const IComponentVtbl componentVtbl = {cQuery,       cAddRef,        cRelease,        cInitialize, cTerminate,
                                      cGetControllerClassId, cSetIoMode, cGetBusCount, cGetBusInfo,
                                      cGetRoutingInfo, cActivateBus, cSetActive, cSetState, cGetState};

// ----------------------------------------------------------- IAudioProcessor
tresult VST3_API pQuery(IAudioProcessor* f, const TUID iid, void** obj) { return query(fromProcessor(f), iid, obj); }
uint32 VST3_API pAddRef(IAudioProcessor* f) { return addRef(fromProcessor(f)); }
uint32 VST3_API pRelease(IAudioProcessor* f) { return release(fromProcessor(f)); }
tresult VST3_API pSetBusArrangements(IAudioProcessor*, SpeakerArrangement* in, int32 nIn, SpeakerArrangement* out,
                                     int32 nOut) {
    // The counts are tested first, so in[0] and out[0] are read only when each array has an entry.
    return nIn == 1 && nOut == 1 && in[0] == kSpeakerArrMono && out[0] == kSpeakerArrMono ? kResultOk : kResultFalse;
}
tresult VST3_API pGetBusArrangement(IAudioProcessor*, BusDirection, int32 index, SpeakerArrangement* arr) {
    if (index != 0) return kInvalidArgument;
    *arr = kSpeakerArrMono;
    return kResultOk;
}
tresult VST3_API pCanProcessSampleSize(IAudioProcessor*, int32 size) {
    return size == kSample32 ? kResultOk : kResultFalse;
}
uint32 VST3_API pGetLatencySamples(IAudioProcessor*) { return 0; }
tresult VST3_API pSetupProcessing(IAudioProcessor*, ProcessSetup*) { return kResultOk; }
tresult VST3_API pSetProcessing(IAudioProcessor*, TBool) { return kResultOk; }
// Adds the level to the first channel of the first bus. With points 0.25 at offset 0 and 0.5 at
// offset 3, samples 0 to 2 get +0.25 and samples 3 onward get +0.5. The level lives in the Probe,
// so a block without points goes on with the last value.
tresult VST3_API pProcess(IAudioProcessor* f, ProcessData* data) {
    Probe* p = fromProcessor(f);
    IParameterChanges* changes = data->inputParameterChanges;
    int queues = changes ? changes->vtbl->getParameterCount(changes) : 0;
    // Points of the Level queue, applied at their offsets.
    IParamValueQueue* level = nullptr;
    for (int q = 0; q < queues; q++) {
        IParamValueQueue* queue = changes->vtbl->getParameterData(changes, q);
        // If several queues carry this ID, the last one is used.
        if (queue && queue->vtbl->getParameterId(queue) == levelId) level = queue;
    }
    int points = level ? level->vtbl->getPointCount(level) : 0;
    int next = 0;
    const float* in = data->numInputs > 0 ? data->inputs[0].channelBuffers32[0] : nullptr;
    float* out = data->numOutputs > 0 ? data->outputs[0].channelBuffers32[0] : nullptr;
    for (int i = 0; i < data->numSamples; i++) {
        int32 offset;
        double value;
        // Relies on points being in ascending offset order, since a later point is not looked at
        // until the one before it is due. Points sharing an offset are all taken before the sample
        // is written, so the last of them wins.
        while (next < points && level->vtbl->getPoint(level, next, &offset, &value) == kResultOk && offset <= i) {
            p->level = value;
            next++;
        }
        // A missing input counts as silence, so the output is then the level alone. Without an
        // output the loop still runs to advance the level.
        if (out) out[i] = (float)((double)(in ? in[i] : 0.0f) + p->level);
    }
    // Points at or past the end (a zero-length block) still count.
    int32 offset;
    double value;
    // Continues from the first point not yet taken, so none is applied twice; the value left here
    // is what the next block starts with.
    while (next < points && level->vtbl->getPoint(level, next, &offset, &value) == kResultOk) {
        p->level = value;
        next++;
    }
    return kResultOk;
}
uint32 VST3_API pGetTailSamples(IAudioProcessor*) { return 0; }
const IAudioProcessorVtbl processorVtbl = {pQuery,           pAddRef,          pRelease,
                                           pSetBusArrangements, pGetBusArrangement, pCanProcessSampleSize,
                                           pGetLatencySamples, pSetupProcessing, pSetProcessing,
                                           pProcess,         pGetTailSamples};

// ----------------------------------------------------------- IEditController
tresult VST3_API eQuery(IEditController* f, const TUID iid, void** obj) { return query(fromController(f), iid, obj); }
uint32 VST3_API eAddRef(IEditController* f) { return addRef(fromController(f)); }
uint32 VST3_API eRelease(IEditController* f) { return release(fromController(f)); }
tresult VST3_API eInitialize(IEditController*, FUnknown*) { return kResultOk; }
tresult VST3_API eTerminate(IEditController*) { return kResultOk; }
tresult VST3_API eSetComponentState(IEditController*, IBStream*) { return kResultOk; }
tresult VST3_API eSetState(IEditController*, IBStream*) { return kResultOk; }
// Writes nothing, as the level is saved and restored through the component's state calls.
tresult VST3_API eGetState(IEditController*, IBStream*) { return kResultOk; }
int32 VST3_API eGetParameterCount(IEditController*) { return 1; }
tresult VST3_API eGetParameterInfo(IEditController*, int32 index, ParameterInfo* info) {
    if (index != 0) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    info->id = levelId;
    copyText(info->title, "Level");
    copyText(info->shortTitle, "Lvl");
    copyText(info->units, "%");
    // Matches the zeroed level of a new instance.
    info->defaultNormalizedValue = 0;
    info->flags = kCanAutomate;
    return kResultOk;
}
tresult VST3_API eGetParamStringByValue(IEditController*, ParamID, ParamValue n, TChar* text) {
    char buffer[32];
    // A normalized 0.25 becomes "25.0"; the percent sign is left to the units field.
    std::snprintf(buffer, sizeof buffer, "%.1f", n * 100);
    copyText(text, buffer);
    return kResultOk;
}
tresult VST3_API eGetParamValueByString(IEditController*, ParamID, TChar*, ParamValue*) { return kResultFalse; }
ParamValue VST3_API eNormalizedParamToPlain(IEditController*, ParamID, ParamValue n) { return n * 100; }
ParamValue VST3_API ePlainParamToNormalized(IEditController*, ParamID, ParamValue v) { return v / 100; }
ParamValue VST3_API eGetParamNormalized(IEditController* f, ParamID) { return fromController(f)->level; }
// Accepts the value without storing it, so the level moves only through cSetState and pProcess,
// and the output cannot be changed by controller calls.
tresult VST3_API eSetParamNormalized(IEditController*, ParamID, ParamValue) { return kResultOk; }
tresult VST3_API eSetComponentHandler(IEditController*, IComponentHandler*) { return kResultOk; }
IPlugView* VST3_API eCreateView(IEditController*, FIDString) { return nullptr; }
const IEditControllerVtbl controllerVtbl = {
    eQuery,           eAddRef,           eRelease,           eInitialize,          eTerminate,
    eSetComponentState, eSetState,       eGetState,          eGetParameterCount,   eGetParameterInfo,
    eGetParamStringByValue, eGetParamValueByString, eNormalizedParamToPlain, ePlainParamToNormalized,
    eGetParamNormalized, eSetParamNormalized, eSetComponentHandler, eCreateView};

// ------------------------------------------------------------------- factory
tresult VST3_API fQuery(IPluginFactory3* f, const TUID iid, void** obj) {
    // Newer factory interfaces are refused, which makes a host fall back to fGetClassInfo. The
    // later vtable slots exist because of the struct type used and answer kNotImplemented.
    if (uidEqual(iid, FUnknown_iid) || uidEqual(iid, IPluginFactory_iid)) {
        *obj = f;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
// The factory is a static object, so references are not counted and nothing is ever freed.
uint32 VST3_API fAddRef(IPluginFactory3*) { return 1; }
uint32 VST3_API fRelease(IPluginFactory3*) { return 1; }
tresult VST3_API fGetFactoryInfo(IPluginFactory3*, PFactoryInfo* info) {
    std::memset(info, 0, sizeof *info);
    std::strcpy(info->vendor, "hv tests");
    return kResultOk;
}
int32 VST3_API fCountClasses(IPluginFactory3*) { return 1; }
tresult VST3_API fGetClassInfo(IPluginFactory3*, int32 index, PClassInfo* info) {
    if (index != 0) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, probeCid.bytes, 16);
    info->cardinality = kManyInstances;
    std::strcpy(info->category, VST3_AUDIO_EFFECT_CLASS);
    std::strcpy(info->name, "hv probe");
    return kResultOk;
}
tresult VST3_API fCreateInstance(IPluginFactory3*, FIDString cid, FIDString iid, void** obj) {
    *obj = nullptr;
    // Both IDs arrive as raw 16-byte values despite the string type, so they are compared as bytes
    // and not as text.
    if (!uidEqual(cid, probeCid)) return kNoInterface;
    Probe* p = (Probe*)std::calloc(1, sizeof(Probe));
    p->component.vtbl = &componentVtbl;
    p->processor.vtbl = &processorVtbl;
    p->controller.vtbl = &controllerVtbl;
    // The creator's own reference keeps the object alive during the query. On success the count
    // goes 1, 2, then 1 after release, leaving the host's reference; if the interface is refused
    // it goes from 1 to 0 and the object is freed.
    p->refs = 1;
    tresult r = query(p, (const int8*)iid, obj);
    release(p);
    return r;
}
tresult VST3_API fGetClassInfo2(IPluginFactory3*, int32, PClassInfo2*) { return kNotImplemented; }
tresult VST3_API fGetClassInfoUnicode(IPluginFactory3*, int32, PClassInfoW*) { return kNotImplemented; }
tresult VST3_API fSetHostContext(IPluginFactory3*, FUnknown*) { return kNotImplemented; }
const IPluginFactory3Vtbl factoryVtbl = {fQuery,        fAddRef,        fRelease,       fGetFactoryInfo,
                                         fCountClasses, fGetClassInfo,  fCreateInstance, fGetClassInfo2,
                                         fGetClassInfoUnicode, fSetHostContext};
IPluginFactory3 probeFactory = {&factoryVtbl};

}  // namespace

VST3_EXPORT IPluginFactory* VST3_API GetPluginFactory() { return &probeFactory; }
// Nothing to set up or tear down, since the factory and the vtables are static data.
VST3_EXPORT bool ModuleEntry(void*) { return true; }
VST3_EXPORT bool ModuleExit() { return true; }
