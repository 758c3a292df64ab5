// The plug-in's signal path: one first-order lowpass on one mono channel,
// or on two (the stereo variant) whose cutoff glides as one. Parameter 0,
// the Cutoff, is the lowpass's target cutoff in Hz.
//
// The engine knows nothing of the plug-in interface around it; the processor
// calls these operations. None allocates, locks or calls the system.
#pragma once

#include "../dsp/hv_lp1.h"

typedef struct effectEngine {
    hv_lp1_coeffs lpCoeffs;
    hv_lp1_state lpState;       // channel 0
    hv_lp1_state lpStateRight;  // channel 1, filtered by the stereo variant only
} effectEngine;

enum { engineParamCutoff = 0 };

// Initial parameter values (target cutoff 1000 Hz). Main thread, at initialize.
void engineInit(effectEngine* engine);
// Main thread, at every activation, followed by engineReset.
void engineSetSampleRate(effectEngine* engine, float sampleRate);
// Ends any glide on its target and clears the filter memory (both channels').
void engineReset(effectEngine* engine);
// Audio thread, between blocks: value is the plain value (Hz for the Cutoff).
void engineSetParameter(effectEngine* engine, int index, float value);

// The block operations are inline: every call between one block's last
// sample and the next one's first delays a gliding block's start.

// True when v is an infinity or a NaN: its exponent bits are all set.
inline bool engineIsNonFinite(float v) {
    return (hv_bits(v) & 0x7F800000u) == 0x7F800000u;
}

// A NaN or an infinity in the memory would stay there for good. A finite
// input sample far beyond full scale (from about 2e34 at 20 kHz, 1.7e37 at
// 20 Hz) overflows the recursion for the rest of its block, which this reset
// ends at the next one. Clamping every input sample would keep the block
// finite, but cost a gliding block of 32 samples about an eighth more time
// (median) for input no converter or mixer produces.
inline void engineClearNonFinite(hv_lp1_state* state) {
    if (engineIsNonFinite(state->prev_output) || engineIsNonFinite(state->prev_integrator_input)) {
        hv_lp1_reset_state(state);
    }
}

// Audio thread: filters n >= 1 samples of channel 0, the coefficients
// updated per sample; inputs[0] may equal outputs[0].
inline void engineProcess(effectEngine* engine, const float* const* inputs, float* const* outputs, int n) {
    hv_lp1_process_block(&engine->lpCoeffs, &engine->lpState, inputs[0], outputs[0], n);
    engineClearNonFinite(&engine->lpState);
}

// Audio thread: filters n >= 1 samples of channels 0 and 1 with the one
// cutoff, each channel's samples exactly those engineProcess gives for that
// channel alone. The block reads each sample of both inputs before it writes
// either output's, so a host may give any output any input's buffer (LV2
// lets it connect any input and output to one buffer), crossed channels
// included.
inline void engineProcessStereo(effectEngine* engine, const float* const* inputs, float* const* outputs, int n) {
    hv_lp1_process_block_stereo(&engine->lpCoeffs, &engine->lpState, &engine->lpStateRight, inputs, outputs, n);
    engineClearNonFinite(&engine->lpState);
    engineClearNonFinite(&engine->lpStateRight);
}
// Audio thread: engineProcess for 1 channel, engineProcessStereo for 2, over
// any count a host's block may have. The engine counts in int: a longer
// block goes in pieces, which the per-sample coefficients make the same as
// one.
inline void engineProcessChannels(effectEngine* engine, int channels, const float* const* inputs,
                                  float* const* outputs, uint32_t frames) {
    const uint32_t piece = 1u << 30;
    // The usual block: one piece, the host's own pointers. An empty one, as
    // a longer one, goes to the loop.
    if (frames > 0 && frames <= piece) {
        if (channels == 2) engineProcessStereo(engine, inputs, outputs, (int)frames);
        else engineProcess(engine, inputs, outputs, (int)frames);
        return;
    }
    for (uint32_t at = 0; at < frames; at += piece) {
        const int n = (int)(frames - at < piece ? frames - at : piece);
        const float* in[2] = {inputs[0] + at, channels == 2 ? inputs[1] + at : nullptr};
        float* out[2] = {outputs[0] + at, channels == 2 ? outputs[1] + at : nullptr};
        if (channels == 2) engineProcessStereo(engine, in, out, n);
        else engineProcess(engine, in, out, n);
    }
}
