// The plug-in's VST 3 identity: class identifiers, the UTF-16 class texts and
// the two bus descriptions, the texts from the core's product record. All of
// it is constant-initialized data, valid from load (before any entry) to
// unload; nothing here runs code.
#include "description.h"

using namespace vst3;

const Uid dataPluginCID = makeUid(0xDE20F953, 0x414D4BAF, 0x91DA7DD1, 0xEBD7133A);
const Uid dataControllerCID = makeUid(0x96B8F8F3, 0x330448E8, 0x8613FF6C, 0xEE637C5B);

// A literal shorter than its array leaves zero code units up to the end, so
// the factory can copy each array whole.
const char16 dataProductNameW[64] = u"" dataProductName;
const char16 dataVST3ControllerNameW[64] = u"" dataControllerName;
const char16 dataProductVersionW[64] = u"" dataProductVersion;
const char16 dataVST3SDKVersionW[64] = u"VST 3.7.12";

// The 8-bit texts with their terminators against the record fields that
// the factory copies them into.
#define fitsField(literal, record, field) (sizeof(literal) <= sizeof(((record*)nullptr)->field))
static_assert(fitsField(dataVendor, PFactoryInfo, vendor) && fitsField(dataVendorUrl, PFactoryInfo, url) &&
                  fitsField(dataVendorEmail, PFactoryInfo, email),
              "factory texts");
static_assert(fitsField(dataProductVersion, PClassInfo2, version) &&
                  fitsField(dataSDKVersion, PClassInfo2, sdkVersion),
              "versions");
static_assert(fitsField(VST3_AUDIO_EFFECT_CLASS, PClassInfo, category) &&
                  fitsField(VST3_COMPONENT_CONTROLLER_CLASS, PClassInfo, category),
              "category");
static_assert(fitsField(dataProductName, PClassInfo, name) && fitsField(dataControllerName, PClassInfo, name),
              "name");
static_assert(fitsField(dataSubCategories, PClassInfo2, subCategories), "subCategories");
#undef fitsField

const classDescription dataClasses[] = {
    {&dataPluginCID, VST3_AUDIO_EFFECT_CLASS, dataProductName, dataProductNameW, dataSubCategories,
     dataPluginClassFlags},
    {&dataControllerCID, VST3_COMPONENT_CONTROLLER_CLASS, dataControllerName, dataVST3ControllerNameW, "",
     dataControllerClassFlags},
};
const int32 dataClassCount = sizeof dataClasses / sizeof dataClasses[0];

// The name fields are zero after the text, so a copy handed to the host is
// fully defined.
const BusInfo busInfoAudioInput = {kAudio, kInput, 1, u"" dataAudioInputName, kMain, kDefaultActive};
const BusInfo busInfoAudioOutput = {kAudio, kOutput, 1, u"" dataAudioOutputName, kMain, kDefaultActive};
