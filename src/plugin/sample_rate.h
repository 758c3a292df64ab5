// The sample rates an instance accepts, for the formats that are told the
// rate when an instance is made or activated (LV2's instantiate, CLAP's
// activate). Pure; any thread.
#pragma once

#include <float.h>

// The fastest rate hosts offer is 768 kHz; twice that is the most an
// instance accepts.
constexpr double sampleRateMax = 1536000.0;

// A rate that is no finite positive number in single precision (the
// engine's), or above sampleRateMax, is refused: the filter's coefficients
// would be NaN for good. Gives the engine's rate for one that is accepted.
inline bool sampleRateAccepted(double rate, float* engineRate) {
    if (!(rate > 0.0) || rate > sampleRateMax) return false;
    const float rounded = (float)rate;
    if (!(rounded >= FLT_MIN)) return false;  // zero or subnormal once rounded
    *engineRate = rounded;
    return true;
}
