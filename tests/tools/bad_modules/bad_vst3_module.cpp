// A VST 3 module that misbehaves when a host's scan loads it, in the one way
// its build names: HV_CRASH_AT_LOAD (a constructor that writes through a null
// pointer), HV_CRASH_IN_FACTORY (GetPluginFactory does), HV_HANG
// (GetPluginFactory never returns, nor does the process it starts),
// HV_PRINT (it writes to standard output, then answers), HV_LEAK (each call
// takes memory it never gives back, then answers). Built without
// sanitizers, as a foreign module is.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "vst3/vst3_abi.h"

using namespace vst3;

namespace {

#if defined(HV_CRASH_AT_LOAD) || defined(HV_CRASH_IN_FACTORY)
int* volatile nowhere = nullptr;
#endif
#if defined(HV_LEAK)
void* volatile lastTaken = nullptr;
#endif

#if defined(HV_CRASH_AT_LOAD)
__attribute__((constructor)) void crashWhenLoaded() { *nowhere = 1; }
#endif

tresult VST3_API fQuery(IPluginFactory3* that, const TUID iid, void** obj) {
    if (uidEqual(iid, FUnknown_iid) || uidEqual(iid, IPluginFactory_iid)) {
        *obj = that;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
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
tresult VST3_API fCreateInstance(IPluginFactory3*, FIDString, FIDString, void** obj) {
    *obj = nullptr;
    return kNotImplemented;
}
tresult VST3_API fGetClassInfo2(IPluginFactory3*, int32, PClassInfo2*) { return kNotImplemented; }
tresult VST3_API fGetClassInfoUnicode(IPluginFactory3*, int32, PClassInfoW*) { return kNotImplemented; }
tresult VST3_API fSetHostContext(IPluginFactory3*, FUnknown*) { return kNotImplemented; }
const IPluginFactory3Vtbl factoryVtbl = {fQuery,        fAddRef,       fRelease,        fGetFactoryInfo,
                                         fCountClasses, fGetClassInfo, fCreateInstance, fGetClassInfo2,
                                         fGetClassInfoUnicode, fSetHostContext};
IPluginFactory3 factory = {&factoryVtbl};

}  // namespace

VST3_EXPORT IPluginFactory* VST3_API GetPluginFactory() {
#if defined(HV_CRASH_IN_FACTORY)
    *nowhere = 1;
#elif defined(HV_HANG)
    // With a process of its own that hangs too, as a module's helper would.
    fork();
    for (;;) sleep(1);
#elif defined(HV_PRINT)
    printf("bad module: a message on standard output\n");
#elif defined(HV_LEAK)
    // Through a volatile pointer, so that the compiler keeps the allocation.
    lastTaken = malloc(256 * 1024);
    memset(lastTaken, 1, 256 * 1024);
    lastTaken = nullptr;
#endif
    return &factory;
}
VST3_EXPORT bool ModuleEntry(void*) { return true; }
VST3_EXPORT bool ModuleExit() { return true; }
