// The lowpass's block operations, mono and stereo, against its per-sample
// operations: random glides, snaps, redirections and block sizes, in place
// and not (and for stereo every way two channels' buffers may be shared),
// must give the same output bits and leave the same records, also for
// records outside the range the callers hand over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "hv_lp1.h"
#include "signal_helpers.h"
#include "stereo_sharings.h"

namespace {

using hv_test::Noise;
using Filter = hv_test::Lowpass;

// The same bits, or both NaN: which NaN an operation returns depends on the
// order of its operands, which a compiler may swap in any multiplication or
// addition.
bool sameValue(float a, float b) {
    return hv_bits(a) == hv_bits(b) || (std::isnan(a) && std::isnan(b));
}

// Records are rows of floats.
template <typename Record>
bool sameRecord(const Record& a, const Record& b) {
    static_assert(sizeof(Record) % sizeof(float) == 0, "a record of floats");
    float fa[sizeof(Record) / sizeof(float)], fb[sizeof(Record) / sizeof(float)];
    std::memcpy(fa, &a, sizeof a);
    std::memcpy(fb, &b, sizeof b);
    for (size_t i = 0; i < sizeof fa / sizeof fa[0]; ++i) {
        if (!sameValue(fa[i], fb[i])) return false;
    }
    return true;
}

// Both filters run the block; output bits and records must agree.
::testing::AssertionResult sameBlock(Filter& block, Filter& reference, const std::vector<float>& in,
                                     bool inPlace) {
    const int n = (int)in.size();
    std::vector<float> expected(in.size()), out(in.size());
    hv_test::lowpassPerSample(reference.coeffs, reference.state, in.data(), expected.data(), in.size());
    if (inPlace) {
        out = in;
        hv_lp1_process_block(&block.coeffs, &block.state, out.data(), out.data(), n);
    } else {
        hv_lp1_process_block(&block.coeffs, &block.state, in.data(), out.data(), n);
    }
    for (int i = 0; i < n; ++i) {
        if (!sameValue(out[(size_t)i], expected[(size_t)i])) {
            return ::testing::AssertionFailure() << "sample " << i << " of " << n << ": " << std::hexfloat
                                                 << out[(size_t)i] << " instead of " << expected[(size_t)i];
        }
    }
    if (!sameRecord(block.coeffs, reference.coeffs)) {
        return ::testing::AssertionFailure() << "coefficient records differ after " << n << " samples";
    }
    if (!sameRecord(block.state, reference.state)) {
        return ::testing::AssertionFailure() << "state records differ after " << n << " samples";
    }
    return ::testing::AssertionSuccess();
}

// How the stereo block's buffers may be shared, as a host may share them.
using hv_test::StereoSharing;
using hv_test::stereoSharings;

// The stereo block against each channel's per-sample operations: both
// channels' output bits, their memories, and the one coefficient record,
// which must end as the mono operations leave it. With both inputs on one
// buffer, both channels hear the left signal.
::testing::AssertionResult sameStereoBlock(hv_lp1_coeffs& coeffs, hv_lp1_state (&state)[2], hv_lp1_coeffs& reference,
                                           hv_lp1_state (&referenceState)[2], const std::vector<float>& left,
                                           const std::vector<float>& rightSignal, const StereoSharing& sharing) {
    const size_t n = left.size();
    const std::vector<float>& right = sharing.inLeft == sharing.inRight ? left : rightSignal;
    std::vector<float> expected[2] = {std::vector<float>(n), std::vector<float>(n)};
    hv_lp1_coeffs referenceRight = reference;
    hv_test::lowpassPerSample(referenceRight, referenceState[1], right.data(), expected[1].data(), n);
    hv_test::lowpassPerSample(reference, referenceState[0], left.data(), expected[0].data(), n);
    std::vector<float> buffers[4] = {std::vector<float>(n, 7.0f), std::vector<float>(n, 7.0f),
                                     std::vector<float>(n, 7.0f), std::vector<float>(n, 7.0f)};
    buffers[sharing.inRight] = right;
    buffers[sharing.inLeft] = left;
    const float* x[2] = {buffers[sharing.inLeft].data(), buffers[sharing.inRight].data()};
    float* y[2] = {buffers[sharing.outLeft].data(), buffers[sharing.outRight].data()};
    hv_lp1_process_block_stereo(&coeffs, &state[0], &state[1], x, y, (int)n);
    for (int c = 0; c < 2; ++c) {
        for (size_t i = 0; i < n; ++i) {
            if (!sameValue(y[c][i], expected[c][i])) {
                return ::testing::AssertionFailure() << sharing.what << ", channel " << c << ", sample " << i << " of "
                                                     << n << ": " << std::hexfloat << y[c][i] << " instead of "
                                                     << expected[c][i];
            }
        }
        if (!sameRecord(state[c], referenceState[c])) {
            return ::testing::AssertionFailure() << sharing.what << ": channel " << c << "'s memory differs after "
                                                 << n << " samples";
        }
    }
    if (!sameRecord(coeffs, reference) || !sameRecord(coeffs, referenceRight)) {
        return ::testing::AssertionFailure() << sharing.what << ": coefficient records differ after " << n
                                             << " samples";
    }
    return ::testing::AssertionSuccess();
}

// A random session: new targets anywhere in the range, targets within the
// snapping distance (the glide ends on its first step), the target in force
// again, the smoothed value itself as target, redirections mid-glide, and
// blocks from 1 to 300 samples, short ones often, so that glides end at
// every position in a group of four and blocks end inside groups. Every
// glide path this CPU has, forced in turn, must pass.
TEST(LowpassBlock, RandomGlidesEqualTheOperationsSampleBySample) {
    for (hv_lp1_glide_path path : {hv_lp1_glide_sse2, hv_lp1_glide_avx2, hv_lp1_glide_fastest})
    for (float rate : {48000.0f, 44100.0f, 96000.0f, 32000.0f, 8000.0f}) {
        if (!hv_lp1_force_glide_path(path)) continue;
        SCOPED_TRACE(::testing::Message() << "glide path " << (int)path << ", " << rate << " Hz");
        Noise random((uint32_t)rate);
        Noise signal(7);
        Filter block(rate, 1000.0f);
        Filter reference = block;
        for (int event = 0; event < 1500; ++event) {
            const uint32_t choice = random.nextBits() >> 24;
            float target = block.coeffs.cutoff;
            if (choice < 100) {
                target = 20.0f * std::pow(1000.0f, (random.next() + 1.0f) * 0.5f);  // 20 Hz .. 20 kHz
            } else if (choice < 140) {
                target = block.coeffs.smoothed_cutoff * (1.0f + 0.0009f * random.next());  // snaps at once
            } else if (choice < 160) {
                target = block.coeffs.smoothed_cutoff;
            } else if (choice < 170) {
                target = 20.1f;  // prewarping target not bit-equal to the cutoff
            }
            hv_lp1_set_cutoff(&block.coeffs, target);
            hv_lp1_set_cutoff(&reference.coeffs, target);
            const uint32_t size = random.nextBits() >> 16;
            const int n = 1 + (int)((size & 0x100u) ? size % 300u : size % 9u);
            ASSERT_TRUE(sameBlock(block, reference, signal.block((size_t)n), (size & 1u) != 0))
                << "event " << event << ", target " << target;
        }
    }
}

// The same kind of random session through the stereo block, the two
// channels' signals different, each block with the next way of sharing the
// buffers; every glide path this CPU has, forced in turn.
TEST(LowpassBlock, RandomStereoGlidesEqualTheOperationsSampleBySampleOnEachChannel) {
    const size_t sharings = sizeof stereoSharings / sizeof stereoSharings[0];
    for (hv_lp1_glide_path path : {hv_lp1_glide_sse2, hv_lp1_glide_avx2, hv_lp1_glide_fastest})
    for (float rate : {48000.0f, 44100.0f, 96000.0f, 8000.0f}) {
        if (!hv_lp1_force_glide_path(path)) continue;
        SCOPED_TRACE(::testing::Message() << "glide path " << (int)path << ", " << rate << " Hz");
        Noise random((uint32_t)rate + 1u);
        Noise leftSignal(9), rightSignal(10);
        Filter start(rate, 1000.0f);
        hv_lp1_coeffs coeffs = start.coeffs, reference = start.coeffs;
        hv_lp1_state state[2] = {start.state, start.state}, referenceState[2] = {start.state, start.state};
        for (int event = 0; event < 1200; ++event) {
            const uint32_t choice = random.nextBits() >> 24;
            float target = coeffs.cutoff;
            if (choice < 100) {
                target = 20.0f * std::pow(1000.0f, (random.next() + 1.0f) * 0.5f);
            } else if (choice < 140) {
                target = coeffs.smoothed_cutoff * (1.0f + 0.0009f * random.next());
            } else if (choice < 160) {
                target = coeffs.smoothed_cutoff;
            } else if (choice < 170) {
                target = 20.1f;
            }
            hv_lp1_set_cutoff(&coeffs, target);
            hv_lp1_set_cutoff(&reference, target);
            const uint32_t size = random.nextBits() >> 16;
            const size_t n = 1 + ((size & 0x100u) ? size % 300u : size % 9u);
            ASSERT_TRUE(sameStereoBlock(coeffs, state, reference, referenceState, leftSignal.block(n),
                                        rightSignal.block(n), stereoSharings[(size_t)event % sharings]))
                << "event " << event << ", target " << target;
        }
    }
    EXPECT_TRUE(hv_lp1_force_glide_path(hv_lp1_glide_fastest));
}

// Records the callers never hand over (targets or smoothed values that are
// not positive or not finite, a pole outside [0, 1]) still get exactly the
// per-sample operations' bits.
struct OddRecordCase {
    const char* name;
    void (*spoil)(hv_lp1_coeffs*);
};

const OddRecordCase oddRecordCases[] = {
    {"NegativeTarget", [](hv_lp1_coeffs* c) { c->cutoff = -300.0f; }},
    {"ZeroTarget", [](hv_lp1_coeffs* c) { c->cutoff = 0.0f; }},
    {"NegativeZeroTarget", [](hv_lp1_coeffs* c) { c->cutoff = -0.0f; }},
    {"NanTarget", [](hv_lp1_coeffs* c) { c->cutoff = NAN; }},
    {"InfiniteTarget", [](hv_lp1_coeffs* c) { c->cutoff = INFINITY; }},
    {"HugeTarget", [](hv_lp1_coeffs* c) { c->cutoff = 3e38f; }},
    {"TinyTarget", [](hv_lp1_coeffs* c) { c->cutoff = 1e-40f; }},
    {"NegativeSmoothedValue", [](hv_lp1_coeffs* c) { c->smoothed_prewarp_freq = -50.0f; }},
    {"PoleAboveOne", [](hv_lp1_coeffs* c) { c->smoothing_coeff = 1.5f; c->cutoff = 3000.0f; }},
    {"NanPole", [](hv_lp1_coeffs* c) { c->smoothing_coeff = NAN; c->cutoff = 3000.0f; }},
    {"NegativeRate", [](hv_lp1_coeffs* c) { c->pi_over_fs = -c->pi_over_fs; c->cutoff = 3000.0f; }},
};

class LowpassBlockOddRecord : public ::testing::TestWithParam<OddRecordCase> {};

TEST_P(LowpassBlockOddRecord, EqualsTheOperationsSampleBySample) {
    Filter block(48000.0f, 1000.0f);
    GetParam().spoil(&block.coeffs);
    Filter reference = block;
    Noise signal(8);
    for (int n : {1, 3, 4, 5, 64, 700}) ASSERT_TRUE(sameBlock(block, reference, signal.block((size_t)n), false)) << n;
}

TEST_P(LowpassBlockOddRecord, StereoEqualsTheOperationsSampleBySampleOnEachChannel) {
    Filter start(48000.0f, 1000.0f);
    GetParam().spoil(&start.coeffs);
    hv_lp1_coeffs coeffs = start.coeffs, reference = start.coeffs;
    hv_lp1_state state[2] = {start.state, start.state}, referenceState[2] = {start.state, start.state};
    Noise leftSignal(8), rightSignal(11);
    for (size_t n : {1, 3, 4, 5, 64, 700}) {
        ASSERT_TRUE(sameStereoBlock(coeffs, state, reference, referenceState, leftSignal.block(n),
                                    rightSignal.block(n), stereoSharings[4]))
            << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LowpassBlockOddRecord, ::testing::ValuesIn(oddRecordCases),
                         [](const ::testing::TestParamInfo<OddRecordCase>& info) { return info.param.name; });

}  // namespace
