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
// Audio thread: filters n >= 1 samples of channel 0; inputs[0] may equal outputs[0].
void engineProcess(effectEngine* engine, const float* const* inputs, float* const* outputs, int n);
// Audio thread: filters n >= 1 samples of channels 0 and 1 with the one
// cutoff, each channel's samples exactly those engineProcess gives for that
// channel alone. Any output may be any input's buffer (inputs[c] equal to
// outputs[c], or the channels crossed).
void engineProcessStereo(effectEngine* engine, const float* const* inputs, float* const* outputs, int n);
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
