// The plug-in's identity as a host sees it: class identifiers, class texts
// and the two bus descriptions. Constant for the life of the module.
#pragma once

#include "../vst3/vst3_abi.h"

extern const vst3::Uid dataPluginCID;
extern const vst3::Uid dataControllerCID;

extern const vst3::char16 dataProductNameW[64];
extern const vst3::char16 dataVST3ControllerNameW[64];
extern const vst3::char16 dataProductVersionW[64];
extern const vst3::char16 dataVST3SDKVersionW[64];

extern const vst3::BusInfo busInfoAudioInput;
extern const vst3::BusInfo busInfoAudioOutput;

// 8-bit texts of the factory and class records.
#define dataVendor "Kelvaron"
#define dataVendorUrl "https://www.kelvaron.example"
#define dataVendorEmail "support@kelvaron.example"
#define dataProductName "Halvane 1st-order lowpass example"
#define dataControllerName "Halvane 1st-order lowpass example Controller"
#define dataProductVersion "1.3.0.1"
#define dataSDKVersion "VST VST 3.7.12 | Fenlo"
#define dataSubCategories "Fx|Filter"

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
