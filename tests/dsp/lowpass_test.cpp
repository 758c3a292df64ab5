// The smoothed first-order lowpass: its fields, responses, glides, the
// prewarping cap and the snapping rule, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "hv_lp1.h"
#include "signal_helpers.h"

namespace {

// The shared prepared lowpass, with its coefficient updates counted.
struct Lowpass : hv_test::Lowpass {
    using hv_test::Lowpass::Lowpass;

    // One coefficient update; true when it wrote anything.
    bool update() {
        // The whole record is copied before the update and compared as bytes, so a change in any
        // field counts as a write, even one that only swaps +0 for -0. A float comparison would
        // miss that and would also report an unchanged NaN as different.
        const hv_lp1_coeffs before = coeffs;
        hv_lp1_do_update_coeffs(&coeffs, false);
        return std::memcmp(&before, &coeffs, sizeof coeffs) != 0;
    }

    // Updates until one writes nothing; returns how many wrote (capped).
    int updatesUntilSettled(int limit = 100000) {
        // The limit is tested first, so at most that many updates run. The final update, the one
        // that writes nothing, is not counted. A result equal to the limit therefore does not show
        // that the filter settled; callers follow up with a check of their own.
        int n = 0;
        while (n < limit && update()) ++n;
        return n;
    }
};

TEST(LowpassInit, SetsParametersAndSmootherSettings) {
    hv_lp1_coeffs c;
    // All bits set reads as NaN in every float field, so a field that hv_lp1_init left alone would
    // fail its comparison below instead of passing by luck.
    std::memset(&c, 0xFF, sizeof c);
    hv_lp1_init(&c);
    EXPECT_EQ(hv_bits(c.smoothing_cutoff), 0x41FEA5D6u);  // via the fast reciprocal, not 0x41FEA5DD
    // The bits of 0.001f, the relative snapping distance: 1 Hz around a target of 1000 Hz, 2 Hz
    // around 2000 Hz.
    EXPECT_EQ(hv_bits(c.sticky_thresh), 0x3A83126Fu);
    EXPECT_EQ(c.cutoff, 1000.0f);
    EXPECT_EQ(c.prewarp_weight, 1.0f);
    EXPECT_EQ(c.prewarp_freq, 1000.0f);
}

struct FieldCase {
    const char* name;
    float sampleRate;
    // A pointer to member lets one test body read whichever field the row names.
    float hv_lp1_coeffs::*field;
    uint32_t bits;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the name when a case
// fails; without it the parameter would be printed as raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// Bits rather than decimals, because the fast routines' own rounding is part of what is pinned.
// The rcp_cutoff row is hv_rcpf(1000), 0x3A83120D, not the nearest float to 0.001, 0x3A83126F. The
// sticky_thresh_sq row is the rounded square of 0.001f, one unit in the last place above 1e-6f.
const FieldCase fieldCases[] = {
    {"smoothing_coeff_48k", 48000.0f, &hv_lp1_coeffs::smoothing_coeff, 0x3F7EEF79},
    {"sticky_thresh_sq_48k", 48000.0f, &hv_lp1_coeffs::sticky_thresh_sq, 0x358637BE},
    {"pi_over_fs_48k", 48000.0f, &hv_lp1_coeffs::pi_over_fs, 0x3889421F},
    {"tan_prewarp_48k", 48000.0f, &hv_lp1_coeffs::tan_prewarp, 0x3D85CCEC},
    {"input_coeff_48k", 48000.0f, &hv_lp1_coeffs::input_coeff, 0x446AAAF7},
    {"feedback_coeff_48k", 48000.0f, &hv_lp1_coeffs::feedback_coeff, 0x3D7B3079},
    {"rcp_cutoff_48k", 48000.0f, &hv_lp1_coeffs::rcp_cutoff, 0x3A83120D},
    {"smoothing_coeff_44k1", 44100.0f, &hv_lp1_coeffs::smoothing_coeff, 0x3F7ED821},
    {"tan_prewarp_44k1", 44100.0f, &hv_lp1_coeffs::tan_prewarp, 0x3D91A32E},
    {"input_coeff_44k1", 44100.0f, &hv_lp1_coeffs::input_coeff, 0x446966D6},
    {"feedback_coeff_44k1", 44100.0f, &hv_lp1_coeffs::feedback_coeff, 0x3D87F7D5},
};

class LowpassField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(LowpassField, HoldsItsValueAfterTheResets) {
    const FieldCase& c = GetParam();
    // With no cutoff given, the shared filter starts settled at 1000 Hz, the cutoff behind every
    // row of the table.
    Lowpass lp(c.sampleRate);
    EXPECT_EQ(hv_bits(lp.coeffs.*c.field), c.bits);
}

INSTANTIATE_TEST_SUITE_P(Table, LowpassField, ::testing::ValuesIn(fieldCases),
                         [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

struct ResponseCase {
    const char* name;
    float sampleRate;
    bool step;  // constant 1.0 input; else an impulse
    // One entry per sample from the first onwards; the length sets how many samples the test runs.
    std::vector<uint32_t> bits;
};

void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }

// The rows check each other: a step is the running sum of the impulse response. At 48 kHz the
// impulse gives about 0.06134 and then 0.11514, and the second step sample is their sum, 0.17648.
const ResponseCase responseCases[] = {
    {"impulse_48k", 48000.0f, false, {0x3D7B3EF0, 0x3DEBCEDE, 0x3DCEE1F9, 0x3DB58166}},
    {"step_48k", 48000.0f, true, {0x3D7B3EF0, 0x3E34B72C, 0x3E8E1416}},
    {"impulse_44k1", 44100.0f, false, {0x3D87FEB8, 0x3DFDE759}},
};

class LowpassResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(LowpassResponse, StartsWithTheExactSamples) {
    const ResponseCase& c = GetParam();
    Lowpass lp(c.sampleRate);
    for (size_t i = 0; i < c.bits.size(); ++i) {
        hv_lp1_do_update_coeffs(&lp.coeffs, false);
        const float x = (c.step || i == 0) ? 1.0f : 0.0f;
        EXPECT_EQ(hv_bits(hv_lp1_process1(&lp.coeffs, &lp.state, x)), c.bits[i]) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LowpassResponse, ::testing::ValuesIn(responseCases),
                         [](const ::testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.name); });

// Each step keeps smoothing_coeff, about 0.99584 at 48 kHz, of the distance to the target. From
// 1000 towards 2000 Hz that gives 2000 - 995.84 = 1004.16 Hz, then 2000 - 991.70 = 1008.30 Hz.
TEST(LowpassGlide, FirstStepsTowardsANewTarget) {
    Lowpass lp(48000.0f);
    hv_lp1_set_cutoff(&lp.coeffs, 2000.0f);
    EXPECT_EQ(lp.coeffs.smoothed_cutoff, 1000.0f) << "the target acts only through the smoother";
    ASSERT_TRUE(lp.update());
    EXPECT_EQ(hv_bits(lp.coeffs.smoothed_cutoff), 0x447B0A24u);
    ASSERT_TRUE(lp.update());
    EXPECT_EQ(hv_bits(lp.coeffs.smoothed_cutoff), 0x447C132Du);
}

struct GlideCase {
    const char* name;
    float from;
    float to;
    // The distance shrinks by 0.99584 per update until it is within 0.1 % of the target. Going up,
    // 1000 Hz must shrink to 2 Hz: ln(500) / 0.004167 = 1491.4, so update 1492 lands. Going down
    // it must shrink to 1 Hz: ln(1000) / 0.004167 = 1657.7, so update 1658.
    int updates;  // the update that lands on the target
};

void PrintTo(const GlideCase& c, std::ostream* os) { *os << c.name; }

// Down takes longer: the snapping distance is relative to the lower target.
const GlideCase glideCases[] = {
    {"up_1000_to_2000", 1000.0f, 2000.0f, 1492},
    {"down_2000_to_1000", 2000.0f, 1000.0f, 1658},
};

class LowpassGlideLength : public ::testing::TestWithParam<GlideCase> {};

TEST_P(LowpassGlideLength, LandsExactlyOnTheTargetAndThenWritesNothing) {
    const GlideCase& c = GetParam();
    Lowpass lp(48000.0f, c.from);
    hv_lp1_set_cutoff(&lp.coeffs, c.to);
    for (int i = 1; i < c.updates; ++i) {
        ASSERT_TRUE(lp.update()) << "update " << i;
        ASSERT_NE(lp.coeffs.smoothed_cutoff, c.to) << "landed early, at update " << i;
    }
    ASSERT_TRUE(lp.update());
    EXPECT_EQ(hv_bits(lp.coeffs.smoothed_cutoff), hv_bits(c.to));
    // Holds for 1000 and 2000 Hz, whose prewarping target rounds back to the cutoff itself. A row
    // with 20.1 Hz would fail here.
    EXPECT_EQ(hv_bits(lp.coeffs.smoothed_prewarp_freq), hv_bits(c.to));
    EXPECT_FALSE(lp.update()) << "a settled filter must write nothing";
    // Settled by gliding, the coefficients are those of a reset at the target.
    const Lowpass fresh(48000.0f, c.to);
    // A byte comparison covers the derived coefficients too, so none may be left over from the
    // last step before the landing.
    EXPECT_EQ(std::memcmp(&fresh.coeffs, &lp.coeffs, sizeof lp.coeffs), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, LowpassGlideLength, ::testing::ValuesIn(glideCases),
                         [](const ::testing::TestParamInfo<GlideCase>& info) { return std::string(info.param.name); });

// The tangent expected for a 20000 Hz cutoff at the given rate. Uncapped, the angle would reach
// pi/2 at 40000 Hz, where the tangent has its pole, and pass it at 32000 Hz, where the tangent
// turns negative.
struct CapCase {
    float sampleRate;
    uint32_t tanBits;
};

void PrintTo(const CapCase& c, std::ostream* os) { *os << c.sampleRate << " Hz"; }

// 20000 Hz is above 0.499 times every rate up to 40080 Hz: the angle is capped there.
const CapCase capCases[] = {
    {32000.0f, 0x439F2CA1},  // 318.34866
    {40000.0f, 0x439F2CA1},  // 318.34866
    {40081.0f, 0x439D8AF0},  // 315.08545
    {44100.0f, 0x40DAD74E},  // 6.8387823
};

class LowpassPrewarpCap : public ::testing::TestWithParam<CapCase> {};

// The capped rows share the bits of hv_tanf(1.5676547f), the angle 0.499 pi. At 40081 Hz the limit
// is 20000.4 Hz, just above the cutoff, so the tangent is already a little smaller.
TEST_P(LowpassPrewarpCap, TangentAtTwentyKilohertz) {
    const CapCase& c = GetParam();
    Lowpass lp(c.sampleRate, 20000.0f);
    EXPECT_EQ(hv_bits(lp.coeffs.tan_prewarp), c.tanBits);
    EXPECT_TRUE(std::isfinite(lp.coeffs.input_coeff) && std::isfinite(lp.coeffs.feedback_coeff));
}

INSTANTIATE_TEST_SUITE_P(Table, LowpassPrewarpCap, ::testing::ValuesIn(capCases),
                         [](const ::testing::TestParamInfo<CapCase>& info) {
                             return std::to_string((int)info.param.sampleRate) + "Hz";
                         });

TEST(LowpassPrewarpCap, AngleAtFortyFourPointOneKilohertz) {
    Lowpass lp(44100.0f, 20000.0f);
    // pi * 20000 / 44100, below the cap of 1.5676547, so this angle reaches the tangent unchanged.
    EXPECT_EQ(lp.coeffs.pi_over_fs * lp.coeffs.smoothed_prewarp_freq, 1.4247587f);
}

TEST(LowpassPrewarpCap, NanAngleTakesTheCap) {
    Lowpass lp(48000.0f);
    lp.coeffs.pi_over_fs = NAN;
    // The filter is settled, so an update with false would write nothing and leave the old
    // tangent; true forces the coefficients to be computed again. A NaN is not below the cap, so
    // the comparison picks the cap.
    hv_lp1_do_update_coeffs(&lp.coeffs, true);
    EXPECT_EQ(hv_bits(lp.coeffs.tan_prewarp), 0x439F2CA1u);
}

// The prewarping target is formed with two rounded steps, so for 20.1 Hz it
// is not the cutoff: both smoothed values settle, on different numbers.
TEST(LowpassPrewarpTarget, TwentyPointOneHertzSettlesOnTwoNumbers) {
    Lowpass reset(48000.0f, 20.1f);
    EXPECT_EQ(reset.coeffs.smoothed_cutoff, 20.1f);
    EXPECT_EQ(reset.coeffs.smoothed_prewarp_freq, 20.099976f);
    EXPECT_NE(hv_bits(20.1f), hv_bits(20.099976f));
    // Nothing is written although the second value is not 20.1, so each smoothed value has to be
    // judged against its own target.
    EXPECT_FALSE(reset.update());

    Lowpass glided(48000.0f);
    hv_lp1_set_cutoff(&glided.coeffs, 20.1f);
    // A positive count only shows that the glide began, since a run stopped by the limit is
    // positive too; the last check below shows that it ended.
    EXPECT_GT(glided.updatesUntilSettled(), 0);
    EXPECT_EQ(glided.coeffs.smoothed_cutoff, 20.1f);
    EXPECT_EQ(glided.coeffs.smoothed_prewarp_freq, 20.099976f);
    EXPECT_FALSE(glided.update());
}

TEST(LowpassGlide, ResetEndsAGlideOnItsTarget) {
    Lowpass lp(48000.0f);
    hv_lp1_set_cutoff(&lp.coeffs, 2000.0f);
    // After 100 updates about 659 of the 1000 Hz remain, so the value stands near 1341 Hz, far
    // outside the 2 Hz snapping distance.
    for (int i = 0; i < 100; ++i) lp.update();
    ASSERT_NE(lp.coeffs.smoothed_cutoff, 2000.0f);
    hv_lp1_reset_coeffs(&lp.coeffs);
    EXPECT_FALSE(lp.update());
    const Lowpass fresh(48000.0f, 2000.0f);
    EXPECT_EQ(std::memcmp(&fresh.coeffs, &lp.coeffs, sizeof lp.coeffs), 0);
}

TEST(LowpassGlide, TheValueInForceStartsNoGlide) {
    for (float cutoff : {20.0f, 20.1f, 1000.0f, 12345.6f, 20000.0f}) {
        Lowpass lp(44100.0f, cutoff);
        hv_lp1_set_cutoff(&lp.coeffs, cutoff);
        EXPECT_FALSE(lp.update()) << cutoff;
    }
}

TEST(LowpassGlide, ANewTargetDuringAGlideRedirectsIt) {
    Lowpass lp(48000.0f);
    hv_lp1_set_cutoff(&lp.coeffs, 8000.0f);
    // Leaves the value near 4958 Hz, between the start and the first target, so the next target
    // lies on the other side of it.
    for (int i = 0; i < 200; ++i) lp.update();
    const float midway = lp.coeffs.smoothed_cutoff;
    hv_lp1_set_cutoff(&lp.coeffs, 500.0f);
    ASSERT_TRUE(lp.update());
    EXPECT_LT(lp.coeffs.smoothed_cutoff, midway) << "turns at once towards the new target";
    EXPECT_GT(lp.updatesUntilSettled(), 0);
    EXPECT_EQ(lp.coeffs.smoothed_cutoff, 500.0f);
}

// The distance is judged after the step, not before: 1001 Hz starts exactly 1 Hz away, and 1.0 *
// 0.99584 falls inside the limit.
struct SnapCase {
    float current;
    float target;
    bool snaps;
};

void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.current << " towards " << c.target; }

// Within 0.1 % of the target after the step the value snaps onto it.
const SnapCase snapCases[] = {
    {1000.0f, 1000.0f, true},
    {1001.0f, 1000.0f, true},   // one step leaves 0.9958 Hz: inside 1 Hz
    {1001.5f, 1000.0f, false},  // leaves 1.4938 Hz
    {999.0f, 1000.0f, true},
    {998.5f, 1000.0f, false},
    {2000.0f, 1000.0f, false},
};

class LowpassSnap : public ::testing::TestWithParam<SnapCase> {};

TEST_P(LowpassSnap, SnapsOnlyWithinTheThreshold) {
    const SnapCase& c = GetParam();
    Lowpass lp(48000.0f);
    const float result = hv_smooth_sticky(&lp.coeffs, c.current, c.target);
    // The plain step written with the same order of operations, so that its rounding matches to
    // the last bit.
    const float step = ((c.current - c.target) * lp.coeffs.smoothing_coeff) + c.target;
    EXPECT_EQ(hv_bits(result), hv_bits(c.snaps ? c.target : step));
}

INSTANTIATE_TEST_SUITE_P(Table, LowpassSnap, ::testing::ValuesIn(snapCases),
                         [](const ::testing::TestParamInfo<SnapCase>& info) {
                             // Several rows share the same outcome, so the index keeps the test
                             // names unique, as GoogleTest requires.
                             return std::string(info.param.snaps ? "snaps_" : "steps_") + std::to_string(info.index);
                         });

TEST(LowpassSnap, NanFailsTheComparison) {
    Lowpass lp(48000.0f);
    // A comparison with NaN is false, so the value does not snap and the stepped NaN comes back
    // instead of 1000.
    EXPECT_TRUE(std::isnan(hv_smooth_sticky(&lp.coeffs, NAN, 1000.0f)));
}

// The filter itself keeps a NaN until its memory is reset; only the engine
// recovers from it.
TEST(LowpassState, NanStaysUntilTheStateIsReset) {
    Lowpass lp(48000.0f);
    hv_lp1_process1(&lp.coeffs, &lp.state, NAN);
    // The feedback carries the NaN from sample to sample, so zero input never flushes it out.
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(std::isnan(hv_lp1_process1(&lp.coeffs, &lp.state, 0.0f)));
    hv_lp1_reset_state(&lp.state);
    // The first impulse sample at 48 kHz from the table above: after the reset the filter answers
    // like a new one.
    EXPECT_EQ(hv_bits(hv_lp1_process1(&lp.coeffs, &lp.state, 1.0f)), 0x3D7B3EF0u);
}

}  // namespace
