// Instance creation (factory slot 7). The processor and the controller are
// not built yet: every class answers kNoInterface for now.
#include "factory.h"

using namespace vst3;

tresult VST3_API factoryCreateInstance(IPluginFactory3*, FIDString, FIDString, void** obj) {
    *obj = nullptr;
    return kNoInterface;
}
