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

// True when v is an infinity or a NaN: its exponent bits are all set.
static inline bool engineIsNonFinite(float v) {
    return (hv_bits(v) & 0x7F800000u) == 0x7F800000u;
}

// A NaN or an infinity in the memory would stay there for good. A finite
// input sample far beyond full scale (from about 2e34 at 20 kHz, 1.7e37 at
// 20 Hz) overflows the recursion for the rest of its block, which this reset
// ends at the next one. Clamping every input sample would keep the block
// finite, but cost a gliding block of 32 samples about an eighth more time
// (median) for input no converter or mixer produces.
static inline void engineClearNonFinite(hv_lp1_state* state) {
    if (engineIsNonFinite(state->prev_output) || engineIsNonFinite(state->prev_integrator_input)) {
        hv_lp1_reset_state(state);
    }
}

// Audio thread: filters n >= 1 samples of channel 0, the coefficients
// updated per sample. Input and output may be one buffer.
void engineProcess(effectEngine* engine, const float* const* inputs, float* const* outputs, int n) {
    hv_lp1_process_block(&engine->lpCoeffs, &engine->lpState, inputs[0], outputs[0], n);
    engineClearNonFinite(&engine->lpState);
}

// Audio thread: both channels with the one glide. The block reads each
// sample of both inputs before it writes either output's, so a host may
// give any output any input's buffer (LV2 lets it connect any input and
// output to one buffer), crossed channels included.
void engineProcessStereo(effectEngine* engine, const float* const* inputs, float* const* outputs, int n) {
    hv_lp1_process_block_stereo(&engine->lpCoeffs, &engine->lpState, &engine->lpStateRight, inputs, outputs, n);
    engineClearNonFinite(&engine->lpState);
    engineClearNonFinite(&engine->lpStateRight);
}
