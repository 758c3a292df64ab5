// The module's tests for NaN and for finite values. Each is plain IEEE
// arithmetic, which holds at every optimisation level because the module is
// never built with -ffast-math (under which a compiler may assume NaNs and
// infinities away). A float converts to double exactly, a NaN to a NaN, so
// one form serves both widths. Pure; any thread.
#pragma once

// A NaN is the one value that is unequal to itself.
static inline bool valueIsNaN(double v) {
    return v != v;
}

// x - x is 0 only for finite x; infinities and NaNs give a NaN.
static inline bool valueIsFinite(double v) {
    return v - v == 0.0;
}
