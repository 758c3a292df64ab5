// The effect engine: one smoothed first-order lowpass on the mono channel
// (or on each of two), its target cutoff being parameter 0.
#include "engine.h"

// Main thread, at initialize: target cutoff 1000 Hz, the Cutoff's default.
void engineInit(effectEngine* engine) {
    hv_lp1_init(&engine->lpCoeffs);
}

// Main thread, at setActive(true), before engineReset.
void engineSetSampleRate(effectEngine* engine, float sampleRate) {
    hv_lp1_set_sample_rate(&engine->lpCoeffs, sampleRate);
}

// Main thread, at setActive(true): settled on the target, silent memory.
void engineReset(effectEngine* engine) {
    hv_lp1_reset_coeffs(&engine->lpCoeffs);
    hv_lp1_reset_state(&engine->lpState);
    hv_lp1_reset_state(&engine->lpStateRight);
}

// Audio thread (and initialize): the plain value, already clamped by the caller.
void engineSetParameter(effectEngine* engine, int index, float value) {
    if (index == engineParamCutoff) {
        hv_lp1_set_cutoff(&engine->lpCoeffs, value);
    }
}
