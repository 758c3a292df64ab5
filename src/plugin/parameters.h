// The plug-in's parameter tables and the laws that turn normalized values
// (0..1, what the host automates) and plain values (Hz) into each other.
#pragma once

#include <stdint.h>

#include "../vst3/vst3_abi.h"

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
enum : vst3::ParamID { parameterIdCutoff = 0x6a566fcd };

extern const parameterDescription parameterInData[parameterCount];
extern const vst3::ParameterInfo parameterInfo[parameterCount];

double paramNormalizedToPlain(const parameterDescription* param, double normalized);
double paramPlainToNormalized(const parameterDescription* param, double plain);
double paramAdjust(const parameterDescription* param, double plain);
double paramClamp(const parameterDescription* param, double plain);
