// The plug-in's parameter tables and the laws that turn normalized values
// (0..1, what a host automates) and plain values (Hz) into each other.
// Plain data and pure functions: any thread.
#pragma once

#include <stdint.h>

typedef struct parameterDescription {
    uint64_t reserved;  // unused, 0
    double minValue;
    double maxValue;
    double defaultValue;
    uint32_t flags;
    double logRange;  // ln(maxValue / minValue), precomputed
} parameterDescription;

enum : uint32_t {
    parameterFlagToggle = 0x3,   // two-state value: adjusted to 0 or 1
    parameterFlagInteger = 0x4,  // whole numbers
    parameterFlagLog = 0x8,      // logarithmic law
};

enum { parameterCount = 1, parameterIndexCutoff = 0 };
enum : uint32_t { parameterIdCutoff = 0x6a566fcd };

// What a host shows and keeps of a parameter besides its range, default and
// law (parameterInData, same index). The identifier and the symbol name the
// parameter in saved songs and never change once shipped.
struct parameterIdentity {
    uint32_t id;                // a 32-bit number, for formats that number parameters
    const char* symbol;         // lower case letters, digits and "_", for formats that name them
    const char* name;           // "Cutoff"
    const char* shortName;
    const char* unit;           // "Hz"
    const char* description;    // what it does in a sentence or two, for formats whose records carry it
    int32_t stepCount;          // 0: continuous
    double defaultNormalized;   // paramPlainToNormalized(defaultValue), stored
    bool automatable;
};

extern const parameterDescription parameterInData[parameterCount];

// defaultNormalized is paramPlainToNormalized(1000) of parameterInData,
// stored rather than computed.
inline constexpr parameterIdentity parameterIdentities[parameterCount] = {
    {parameterIdCutoff, "cutoff", "Cutoff", "Cutoff", "Hz",
     "The corner frequency: the output is 3 dB down there and falls by 6 dB per octave above it. "
     "A change glides over about 5 ms, so it never clicks.",
     0, 0.5663233347786729, true},
};

double paramNormalizedToPlain(const parameterDescription* param, double normalized);
double paramPlainToNormalized(const parameterDescription* param, double plain);
double paramAdjust(const parameterDescription* param, double plain);
double paramClamp(const parameterDescription* param, double plain);
