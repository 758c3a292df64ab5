// The product as every format presents it: its name, vendor, web address,
// e-mail, version and category words. Plain constant data, valid from load
// to unload; each format's glue copies it into its own records, and the
// build's generators write the files a host reads without loading the
// module from it.
#pragma once

#include <stdint.h>

#include "product_version.h"  // generated: dataProductVersion and its numbers

// The texts as literals, so that a format can make its own character width
// of them at compile time and check them against its record fields.
#define dataVendor "Kelvaron"
#define dataVendorUrl "https://www.kelvaron.example"
#define dataVendorEmail "support@kelvaron.example"
#define dataProductName "Halvane 1st-order lowpass example"
// The category words, most general first, joined by "|".
#define dataSubCategories "Fx|Filter"
// One line on what the plug-in does, for formats whose records carry one.
#define dataProductDescription "A mono first-order lowpass whose cutoff glides, so automation never clicks"
// What it does at more length, for records that carry a paragraph (a
// package's long description): plain sentences, no line breaks.
#define dataProductLongDescription                                                        \
    "A mono first-order lowpass with one automatable parameter, the cutoff. Every "       \
    "change of the cutoff while it plays glides over about 5 ms, so automation never "    \
    "clicks, and a song restored before playback plays at its saved cutoff from the "     \
    "first sample. The state is the cutoff alone. It has no editor."
// The names of the one audio input and the one audio output.
#define dataAudioInputName "Input"
#define dataAudioOutputName "Output"

// The stereo variant, for the formats that offer one beside the mono
// plug-in (LV2, CLAP): the same cutoff, state and presets on two channels,
// each filtered as the mono plug-in filters it. Its identifiers are the mono
// plug-in's with one suffix, in every format (an LV2 URI, a CLAP id): hosts
// store them in songs, so the suffix never changes once shipped.
#define dataStereoIdSuffix "_stereo"
#define dataStereoIdOf(monoId) monoId dataStereoIdSuffix
#define dataStereoProductName dataProductName " (stereo)"
#define dataStereoProductDescription "A stereo first-order lowpass whose cutoff glides, so automation never clicks"
#define dataStereoProductLongDescription                                                   \
    "A stereo first-order lowpass with one automatable parameter, the cutoff, which "      \
    "both channels share; each channel is filtered exactly as the mono plug-in filters "   \
    "it. Every change of the cutoff while it plays glides over about 5 ms, so automation " \
    "never clicks, and a song restored before playback plays at its saved cutoff from "    \
    "the first sample. The state is the cutoff alone. It has no editor."
#define dataAudioLeftSuffix " Left"
#define dataAudioRightSuffix " Right"

// The version as numbers: major, minor, patch, build. Later products compare
// greater, part by part from the left.
struct productVersion {
    uint16_t major, minor, patch, build;
};

struct productRecord {
    const char* name;
    const char* vendor;
    const char* url;
    const char* email;
    const char* versionText;
    productVersion version;
    const char* categories;
    const char* description;      // one line, dataProductDescription
    const char* longDescription;  // a paragraph, dataProductLongDescription
};

inline constexpr productRecord dataProduct = {
    dataProductName,   dataVendor,        dataVendorUrl,         dataVendorEmail,
    dataProductVersion, {dataProductVersionNumbers}, dataSubCategories, dataProductDescription,
    dataProductLongDescription,
};

// The plug-ins a format offers from the one product: the mono plug-in
// first (the default, the only one VST 3 has), then the stereo variant. A
// format numbers its plug-ins by this table.
enum pluginVariantIndex { variantMono = 0, variantStereo = 1, variantCount = 2 };

struct pluginVariant {
    const char* name;
    const char* description;      // one line
    const char* longDescription;  // a paragraph
    const char* idSuffix;         // after the mono plug-in's identifier
    int channels;                 // audio channels each way
};

inline constexpr pluginVariant pluginVariants[variantCount] = {
    {dataProductName, dataProductDescription, dataProductLongDescription, "", 1},
    {dataStereoProductName, dataStereoProductDescription, dataStereoProductLongDescription, dataStereoIdSuffix, 2},
};

// The version text is the numbers, so one cannot change without the other.
constexpr bool productVersionTextMatches(const char* text, productVersion v) {
    const uint16_t parts[4] = {v.major, v.minor, v.patch, v.build};
    for (int i = 0; i < 4; i++) {
        uint32_t n = 0;
        bool digit = false;
        while (*text >= '0' && *text <= '9') n = n * 10 + (uint32_t)(*text++ - '0'), digit = true;
        if (!digit || n != parts[i]) return false;
        if (i < 3 && *text++ != '.') return false;
    }
    return *text == 0;
}
static_assert(productVersionTextMatches(dataProductVersion, dataProduct.version), "version text and numbers");
