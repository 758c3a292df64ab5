// The effect engine: one smoothed first-order lowpass on the mono channel,
// its target cutoff being parameter 0.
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

// The smoothing steps of up to four samples (fewer when the block ends),
// exactly those of hv_lp1_do_update_coeffs, and the derived fields for each
// sample's smoothed values. Returns the number of samples taken. Its one
// caller lets every compiler inline it, so the record copies stay in
// registers.
static inline int engineSmoothGroup(hv_lp1_coeffs* coeffs, int remaining, hv_lp1_derived4* derived) {
    const int m = remaining < 4 ? remaining : 4;
    float fc[4], fp[4];
    for (int k = 0; k < 4; ++k) {
        if (k < m) {
            const float g = hv_lp1_prewarp_target(coeffs);
            if (g != coeffs->smoothed_prewarp_freq) {
                coeffs->smoothed_prewarp_freq = hv_smooth_sticky(coeffs, coeffs->smoothed_prewarp_freq, g);
            }
            if (coeffs->cutoff != coeffs->smoothed_cutoff) {
                coeffs->smoothed_cutoff = hv_smooth_sticky(coeffs, coeffs->smoothed_cutoff, coeffs->cutoff);
            }
        }
        fc[k] = coeffs->smoothed_cutoff;
        fp[k] = coeffs->smoothed_prewarp_freq;
    }
    hv_lp1_derive4(coeffs, fc, fp, derived);
    return m;
}

// Audio thread: filters n >= 1 samples of channel 0, the coefficients
// updated per sample. Input and output may be one buffer.
void engineProcess(effectEngine* engine, const float* const* inputs, float* const* outputs, int n) {
    const float* x = inputs[0];
    float* y = outputs[0];
    // Working copies, so the compiler may keep the records in registers
    // across the block; written back once at its end.
    hv_lp1_coeffs coeffs = engine->lpCoeffs;
    hv_lp1_state state = engine->lpState;
    int i = 0;
    // Gliding: four samples at a time. The smoothing steps run sample by
    // sample, exactly as hv_lp1_do_update_coeffs takes them; the tangent and
    // coefficients that follow from each sample's smoothed values are then
    // computed for four samples together (same bits, lane for lane). Each
    // pass smooths the next group before it filters the group already
    // derived, so that the long chain of the derivation overlaps the output
    // equation. The first pass only smooths; a settled filter takes none.
    // (Zeroed only so that no compiler need prove that a group is derived
    // before it is read.)
    hv_lp1_derived4 current = {}, next = {};
    int start = 0, pending = 0;  // the derived group not yet filtered
    for (;;) {
        int count = 0;
        if (i < n && !hv_lp1_is_settled(&coeffs)) {
            count = engineSmoothGroup(&coeffs, n - i, &next);
        }
        for (int k = 0; k < pending; ++k) {
            coeffs.input_coeff = current.input_coeff[k];
            coeffs.feedback_coeff = current.feedback_coeff[k];
            coeffs.rcp_cutoff = current.rcp_cutoff[k];
            y[start + k] = hv_lp1_process1(&coeffs, &state, x[start + k]);
        }
        if (pending > 0) coeffs.tan_prewarp = current.tan_prewarp[pending - 1];
        if (count == 0) break;
        current = next;
        start = i;
        pending = count;
        i += count;
    }
    // Settled: the target cannot change inside a block, so every further
    // coefficient update of the block would write nothing and the rest needs
    // only the output equation.
    for (; i < n; ++i) {
        y[i] = hv_lp1_process1(&coeffs, &state, x[i]);
    }
    engine->lpCoeffs = coeffs;
    engine->lpState = state;
    // (Reset on the record, not the copy: the copy's address must not escape,
    // or it could no longer live in registers.)
    if (engineIsNonFinite(state.prev_output) || engineIsNonFinite(state.prev_integrator_input)) {
        hv_lp1_reset_state(&engine->lpState);
    }
}
