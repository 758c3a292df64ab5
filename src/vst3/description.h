// The plug-in as a VST 3 host sees it: class identifiers, class texts and the
// two bus descriptions, made from the product record of the core. Constant
// for the life of the module.
#pragma once

#include "../plugin/description.h"
#include "vst3_abi.h"

extern const vst3::Uid dataPluginCID;
extern const vst3::Uid dataControllerCID;

extern const vst3::char16 dataProductNameW[64];
extern const vst3::char16 dataVST3ControllerNameW[64];
extern const vst3::char16 dataProductVersionW[64];
extern const vst3::char16 dataVST3SDKVersionW[64];

extern const vst3::BusInfo busInfoAudioInput;
extern const vst3::BusInfo busInfoAudioOutput;

// The VST 3 texts of the factory and class records beyond the product's own.
#define dataControllerName dataProductName " Controller"
#define dataSDKVersion "VST VST 3.7.12 | Fenlo"

// Flags of the factory and of the two classes.
constexpr vst3::int32 dataFactoryFlags = vst3::kFactoryUnicode;
constexpr vst3::uint32 dataPluginClassFlags = vst3::kDistributable;
constexpr vst3::uint32 dataControllerClassFlags = 0;

// One class that the factory offers. The 8-bit texts fit their class-record
// fields with their terminators (checked where the table is defined); the
// UTF-16 name is a whole 64-unit array.
struct classDescription {
    const vst3::Uid* cid;
    const char* category;
    const char* name;
    const vst3::char16* nameW;
    const char* subCategories;
    vst3::uint32 classFlags;
};

// The classes by their index: the processor, then its controller. The factory
// and the moduleinfo.json generator both read this table.
extern const classDescription dataClasses[];
extern const vst3::int32 dataClassCount;
