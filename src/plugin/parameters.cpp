// The parameter tables and the plain-to-normalized law (the other value
// operations are inline in parameters.h). Pure functions of constant data:
// safe on any thread (a format's audio thread through its parameter pass,
// the main thread through a controller).
#include "parameters.h"

#include <math.h>

const parameterDescription parameterInData[parameterCount] = {
    // Cutoff: 20..20000 Hz, default 1000 Hz, logarithmic law.
    {0, 20.0, 20000.0, 1000.0, parameterFlagLog, 6.907755278982137},
};

// Neither law limits its argument: 0 Hz gives -inf, negative plain values NaN.
double paramPlainToNormalized(const parameterDescription* param, double plain) {
    if (param->flags & parameterFlagLog) return log(plain / param->minValue) / param->logRange;
    return (plain - param->minValue) / (param->maxValue - param->minValue);
}

