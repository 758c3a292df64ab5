// The plug-in's parameter tables and the laws that turn normalized values
// (0..1, what a host automates) and plain values (Hz) into each other.
// Plain data and pure functions: any thread.
#pragma once

#include <math.h>
#include <stdint.h>

#include "value_checks.h"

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

double paramPlainToNormalized(const parameterDescription* param, double plain);

// Inline: a format's audio thread takes them for every automation point.
inline double paramNormalizedToPlain(const parameterDescription* param, double normalized) {
    if (param->flags & parameterFlagLog) return exp(normalized * param->logRange) * param->minValue;
    return normalized * (param->maxValue - param->minValue) + param->minValue;
}

inline double paramAdjust(const parameterDescription* param, double plain) {
    if (param->flags & parameterFlagToggle) return plain >= 0.5 ? 1.0 : 0.0;
    if (param->flags & parameterFlagInteger) {
        // Halves round away from zero. NaN becomes 0, like a two-state value,
        // and sums beyond the 32-bit range saturate instead of overflowing
        // the conversion.
        double sum = plain >= 0.0 ? plain + 0.5 : plain - 0.5;
        if (valueIsNaN(sum)) return 0.0;
        if (sum >= (double)INT32_MAX) return (double)INT32_MAX;
        if (sum <= (double)INT32_MIN) return (double)INT32_MIN;
        return (double)(int32_t)sum;
    }
    return plain;
}

// A NaN fails both comparisons and passes unchanged.
inline double paramClamp(const parameterDescription* param, double plain) {
    if (param->minValue > plain) return param->minValue;
    if (param->maxValue < plain) return param->maxValue;
    return plain;
}
