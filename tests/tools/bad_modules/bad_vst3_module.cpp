// A VST 3 module that misbehaves when a host's scan loads it, in the one way
// its build names (misbehaviour.h): each GetPluginFactory call is where it
// crashes, hangs, prints or leaks. Built without sanitizers, as a foreign
// module is.
#include "misbehaviour.h"
#include "vst3/vst3_abi.h"

using namespace vst3;

namespace {

// Only the two oldest interfaces are granted, although the table below has the IPluginFactory3
// layout. A host asking for a later one gets null and kNoInterface, so the last three entries can
// stay stubs.
tresult VST3_API fQuery(IPluginFactory3* that, const TUID iid, void** obj) {
    if (uidEqual(iid, FUnknown_iid) || uidEqual(iid, IPluginFactory_iid)) {
        *obj = that;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
// The count stays at 1 because the factory is a static object that no release may free.
uint32 VST3_API fAddRef(IPluginFactory3*) { return 1; }
uint32 VST3_API fRelease(IPluginFactory3*) { return 1; }
tresult VST3_API fGetFactoryInfo(IPluginFactory3*, PFactoryInfo* info) {
    memset(info, 0, sizeof *info);
    strcpy(info->vendor, "hv test fixtures");
    return kResultOk;
}
int32 VST3_API fCountClasses(IPluginFactory3*) { return 1; }
tresult VST3_API fGetClassInfo(IPluginFactory3*, int32 index, PClassInfo* info) {
    if (index != 0) return kInvalidArgument;
    memset(info, 0, sizeof *info);
    info->cardinality = kManyInstances;
    strcpy(info->category, VST3_AUDIO_EFFECT_CLASS);
    strcpy(info->name, HV_PLUGIN_NAME);
    return kResultOk;
}
// A scan needs only the class list, so nothing is created and the caller's pointer is nulled.
tresult VST3_API fCreateInstance(IPluginFactory3*, FIDString, FIDString, void** obj) {
    *obj = nullptr;
    return kNotImplemented;
}
tresult VST3_API fGetClassInfo2(IPluginFactory3*, int32, PClassInfo2*) { return kNotImplemented; }
tresult VST3_API fGetClassInfoUnicode(IPluginFactory3*, int32, PClassInfoW*) { return kNotImplemented; }
tresult VST3_API fSetHostContext(IPluginFactory3*, FUnknown*) { return kNotImplemented; }
// Hosts call by slot, so the entries must keep the interface's order.
const IPluginFactory3Vtbl factoryVtbl = {fQuery,        fAddRef,       fRelease,        fGetFactoryInfo,
                                         fCountClasses, fGetClassInfo, fCreateInstance, fGetClassInfo2,
                                         fGetClassInfoUnicode, fSetHostContext};
IPluginFactory3 factory = {&factoryVtbl};

}  // namespace

// Both calls do nothing unless the build names their fault. A printing or leaking build still
// returns the factory, so its class can be listed; a hanging one never reaches the return.
VST3_EXPORT IPluginFactory* VST3_API GetPluginFactory() {
    misbehaveWhenAskedForTheFactory();
    misbehaveWhenStarted();
    return &factory;
}
// Succeeds without misbehaving, which leaves the fault to GetPluginFactory or the load-time
// constructor.
VST3_EXPORT bool ModuleEntry(void*) { return true; }
VST3_EXPORT bool ModuleExit() { return true; }
