// The plug-in instance's main-thread operations and the rules every format
// follows: the rates, a value from a host, the state's bytes, the defaults.
#include "instance.h"

#include <float.h>

#include "value_checks.h"

namespace {

// The fastest rate hosts offer is 768 kHz; twice that is the most an
// instance accepts.
constexpr double sampleRateMax = 1536000.0;

// A rate above sampleRateMax, or one that is no finite positive number in
// single precision (zero or subnormal once rounded included), would make the
// filter's coefficients NaN for good. Gives the engine's rate for one that
// is accepted.
bool sampleRateAccepted(double rate, float* engineRate) {
    if (!(rate > 0.0) || rate > sampleRateMax) return false;
    const float rounded = (float)rate;
    if (!(rounded >= FLT_MIN)) return false;
    *engineRate = rounded;
    return true;
}

}  // namespace

bool instanceRateAccepted(double sampleRate) {
    float engineRate = 0.0f;
    return sampleRateAccepted(sampleRate, &engineRate);
}

double instanceDefaultValue(int index) {
    return parameterInData[index].defaultValue;
}

void instanceInit(pluginInstance* instance) {
    engineInit(&instance->engine);
    for (int index = 0; index < parameterCount; index++) {
        const float value = (float)instanceDefaultValue(index);
        engineSetParameter(&instance->engine, index, value);
        instance->parameterInValues[index] = value;
        instance->parameterInShared[index] = value;
    }
    platformExchange8(&instance->syncLock, 0);
    instance->synced = 1;
    instance->stateLoaded = 0;
}

bool instanceStartAtRate(pluginInstance* instance, double sampleRate) {
    float engineRate = 0.0f;
    if (!sampleRateAccepted(sampleRate, &engineRate)) return false;
    engineSetSampleRate(&instance->engine, engineRate);
    engineReset(&instance->engine);
    return true;
}

// ------------------------------------------------------------------- state

namespace {

uint32_t stateBits(const uint8_t bytes[instanceStateSize]) {
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

}  // namespace

void instanceStateEncode(float cutoff, uint8_t bytes[instanceStateSize]) {
    const uint32_t bits = hv_bits(cutoff);
    for (int i = 0; i < instanceStateSize; i++) bytes[i] = (uint8_t)(bits >> (8 * i));
}

bool instanceStateDecode(const uint8_t bytes[instanceStateSize], double* cutoff) {
    static_assert(sizeof(float) == instanceStateSize, "the state is one single-precision float");
    const float loaded = hv_float(stateBits(bytes));
    return instanceValueFromHost(parameterIndexCutoff, (double)loaded, cutoff);
}
