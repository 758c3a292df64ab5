// Small helpers shared by the signal-path tests: a reproducible noise
// source, a digest of float bits, an engine prepared as the processor
// prepares it at activation, and the lowpass prepared and run as the engine
// runs it, sample by sample.
#pragma once

#include <cstdint>
#include <vector>

#include "engine.h"
#include "hv_math.h"

namespace hv_test {

// Uniform noise in [-1, 1) from a 32-bit linear congruential generator. The
// conversion is exact (a 24-bit integer times a power of two), so every
// compiler produces the same samples.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    uint32_t nextBits() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_;
    }
    float next() {
        const int32_t n = (int32_t)(nextBits() >> 8) - (1 << 23);
        return (float)n * (1.0f / 8388608.0f);
    }
    std::vector<float> block(size_t n) {
        std::vector<float> v(n);
        for (float& s : v) s = next();
        return v;
    }

private:
    uint32_t state_;
};

// FNV-1a over the bit patterns of a run of floats.
class Digest {
public:
    void add(const float* v, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            uint32_t b = hv_bits(v[i]);
            for (int k = 0; k < 4; ++k) {
                hash_ ^= (b >> (8 * k)) & 0xFFu;
                hash_ *= 0x100000001B3ull;
            }
        }
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

// initialize, then setActive(true) at the given rate with the given target.
inline effectEngine readyEngine(float sampleRate, float cutoff) {
    effectEngine engine;
    engineInit(&engine);
    engineSetParameter(&engine, engineParamCutoff, cutoff);
    engineSetSampleRate(&engine, sampleRate);
    engineReset(&engine);
    return engine;
}

// An engine settled at `from` Hz that has just been sent `to`: gliding.
inline effectEngine glidingEngine(float sampleRate, float from, float to) {
    effectEngine engine = readyEngine(sampleRate, from);
    engineSetParameter(&engine, engineParamCutoff, to);
    return engine;
}

// A lowpass prepared as the engine prepares it: init, target, rate, resets.
struct Lowpass {
    hv_lp1_coeffs coeffs;
    hv_lp1_state state;

    explicit Lowpass(float sampleRate, float cutoff = 1000.0f) {
        hv_lp1_init(&coeffs);
        hv_lp1_set_cutoff(&coeffs, cutoff);
        hv_lp1_set_sample_rate(&coeffs, sampleRate);
        hv_lp1_reset_coeffs(&coeffs);
        hv_lp1_reset_state(&state);
    }
};

// The lowpass operations sample by sample, in their calling order: the
// reference that the block operation and the engine must equal.
inline void lowpassPerSample(hv_lp1_coeffs& coeffs, hv_lp1_state& state, const float* x, float* y, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        hv_lp1_do_update_coeffs(&coeffs, false);
        y[i] = hv_lp1_process1(&coeffs, &state, x[i]);
    }
}

// Filters a whole buffer in blocks of the given size (the last may be shorter).
inline std::vector<float> render(effectEngine& engine, const std::vector<float>& in, size_t blockSize) {
    std::vector<float> out(in.size());
    for (size_t at = 0; at < in.size(); at += blockSize) {
        const size_t n = in.size() - at < blockSize ? in.size() - at : blockSize;
        const float* x = in.data() + at;
        float* y = out.data() + at;
        engineProcess(&engine, &x, &y, (int)n);
    }
    return out;
}

inline bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (hv_bits(a[i]) != hv_bits(b[i])) return false;
    return true;
}

}  // namespace hv_test
