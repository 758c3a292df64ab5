// The class factory: one static object that hands out the factory and class
// information of the two classes. Stateless and read-only, so every method
// may run on any thread, concurrently with any other.
#include "factory.h"

#include <string.h>

#include "description.h"

using namespace vst3;

namespace {

// Any thread. An 8-bit text is copied with its terminator; the bytes behind
// it in the field keep what the caller's record held. The description checks
// that every text fits its field.
void copyText(char8* field, const char* text) { memcpy(field, text, strlen(text) + 1); }

// Any thread.
bool validClassIndex(int32 index) { return index >= 0 && index < dataClassCount; }

// Any thread. The four factory interfaces share the one face.
tresult VST3_API factoryQueryInterface(IPluginFactory3* self, const TUID iid, void** obj) {
    if (uidEqual(iid, FUnknown_iid) || uidEqual(iid, IPluginFactory_iid) || uidEqual(iid, IPluginFactory2_iid) ||
        uidEqual(iid, IPluginFactory3_iid)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// Any thread. The factory is static: counting is a formality.
uint32 VST3_API factoryAddRef(IPluginFactory3*) { return 1; }
// Any thread, as factoryAddRef.
uint32 VST3_API factoryRelease(IPluginFactory3*) { return 1; }

// Any thread.
tresult VST3_API factoryGetFactoryInfo(IPluginFactory3*, PFactoryInfo* info) {
    copyText(info->vendor, dataVendor);
    copyText(info->url, dataVendorUrl);
    copyText(info->email, dataVendorEmail);
    info->flags = dataFactoryFlags;
    return kResultOk;
}

// Any thread.
int32 VST3_API factoryCountClasses(IPluginFactory3*) { return dataClassCount; }

// Any thread: the fields that PClassInfo, PClassInfo2 and PClassInfoW share.
template <typename Record>
void writeClassHead(const classDescription* cls, Record* info) {
    memcpy(info->cid, cls->cid->bytes, sizeof info->cid);
    copyText(info->category, cls->category);
    info->cardinality = kManyInstances;
}

// Any thread. An index outside the class table leaves the record untouched.
tresult VST3_API factoryGetClassInfo(IPluginFactory3*, int32 index, PClassInfo* info) {
    if (!validClassIndex(index)) return kInvalidArgument;
    const classDescription* cls = &dataClasses[index];
    writeClassHead(cls, info);
    copyText(info->name, cls->name);
    return kResultOk;
}

// Any thread.
tresult VST3_API factoryGetClassInfo2(IPluginFactory3*, int32 index, PClassInfo2* info) {
    if (!validClassIndex(index)) return kInvalidArgument;
    const classDescription* cls = &dataClasses[index];
    writeClassHead(cls, info);
    copyText(info->name, cls->name);
    info->classFlags = cls->classFlags;
    copyText(info->subCategories, cls->subCategories);
    copyText(info->vendor, "");
    copyText(info->version, dataProductVersion);
    copyText(info->sdkVersion, dataSDKVersion);
    return kResultOk;
}

// Any thread. The UTF-16 texts are the 64-unit arrays copied whole; the empty
// vendor is one zero code unit.
tresult VST3_API factoryGetClassInfoUnicode(IPluginFactory3*, int32 index, PClassInfoW* info) {
    if (!validClassIndex(index)) return kInvalidArgument;
    const classDescription* cls = &dataClasses[index];
    writeClassHead(cls, info);
    static_assert(sizeof info->name == sizeof dataProductNameW, "name width");
    memcpy(info->name, cls->nameW, sizeof info->name);
    info->classFlags = cls->classFlags;
    copyText(info->subCategories, cls->subCategories);
    info->vendor[0] = 0;
    static_assert(sizeof info->version == sizeof dataProductVersionW, "version width");
    static_assert(sizeof info->sdkVersion == sizeof dataVST3SDKVersionW, "sdkVersion width");
    memcpy(info->version, dataProductVersionW, sizeof info->version);
    memcpy(info->sdkVersion, dataVST3SDKVersionW, sizeof info->sdkVersion);
    return kResultOk;
}

// Any thread. The context is neither kept nor counted.
tresult VST3_API factorySetHostContext(IPluginFactory3*, FUnknown*) { return kNotImplemented; }

}  // namespace

static const IPluginFactory3Vtbl factoryVtbl = {
    factoryQueryInterface,     factoryAddRef,         factoryRelease,
    factoryGetFactoryInfo,     factoryCountClasses,   factoryGetClassInfo,
    factoryCreateInstance,     factoryGetClassInfo2,  factoryGetClassInfoUnicode,
    factorySetHostContext,
};

IPluginFactory3 factory = {&factoryVtbl};

// Any thread, entered or not: the same static factory every time, with no
// reference taken.
VST3_EXPORT IPluginFactory* VST3_API GetPluginFactory() { return &factory; }
