// The parameter tables and the four value operations. Pure functions of
// constant data: safe on any thread (a format's audio thread through its
// parameter pass, the main thread through a controller).
#include "parameters.h"

#include <math.h>
#include <stdint.h>

#include "value_checks.h"

const parameterDescription parameterInData[parameterCount] = {
    // Cutoff: 20..20000 Hz, default 1000 Hz, logarithmic law.
    {0, 20.0, 20000.0, 1000.0, parameterFlagLog, 6.907755278982137},
};

double paramNormalizedToPlain(const parameterDescription* param, double normalized) {
    if (param->flags & parameterFlagLog) return exp(normalized * param->logRange) * param->minValue;
    return normalized * (param->maxValue - param->minValue) + param->minValue;
}

// Neither law limits its argument: 0 Hz gives -inf, negative plain values NaN.
double paramPlainToNormalized(const parameterDescription* param, double plain) {
    if (param->flags & parameterFlagLog) return log(plain / param->minValue) / param->logRange;
    return (plain - param->minValue) / (param->maxValue - param->minValue);
}

double paramAdjust(const parameterDescription* param, double plain) {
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
double paramClamp(const parameterDescription* param, double plain) {
    if (param->minValue > plain) return param->minValue;
    if (param->maxValue < plain) return param->maxValue;
    return plain;
}
