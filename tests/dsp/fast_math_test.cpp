// The fast math routines: their check values bit for bit, the floor against
// the exact floor, and the accuracy the lowpass relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "hv_math.h"
#include "hv_math4.h"
#include "signal_helpers.h"

namespace {

struct MathCase {
    const char* name;
    float (*routine)(float);
    float argument;
    uint32_t bits;
};

void PrintTo(const MathCase& c, std::ostream* os) { *os << c.name; }

float scaleToTurns(float x) { return x * 0.15915494f; }

const MathCase mathCases[] = {
    {"rcp_3", hv_rcpf, 3.0f, 0x3EAAAA97},
    {"rcp_1000", hv_rcpf, 1000.0f, 0x3A83120D},
    {"rcp_1", hv_rcpf, 1.0f, 0x3F7FFF35},
    {"sin_1p1", hv_sin2pif, 1.1f, 0x3F140494},
    {"sin_m0p1", hv_sin2pif, -0.1f, 0xBF140494},
    {"sin_eighth", hv_sin2pif, 0.125f, 0x3F3243F7},
    {"sin_0", hv_sin2pif, 0.0f, 0x00000000},
    {"sin_quarter", hv_sin2pif, 0.25f, 0x3F800000},
    {"sin_half", hv_sin2pif, 0.5f, 0x80000000},  // the sign step makes the zero negative
    {"sin_three_quarters", hv_sin2pif, 0.75f, 0xBF800000},
    {"sin_m_quarter", hv_sin2pif, -0.25f, 0xBF800000},
    {"sin_2p23", hv_sin2pif, 8388608.0f, 0x00000000},
    {"cos_m0p1", hv_cos2pif, -0.1f, 0x3F4C7DED},
    {"cos_0", hv_cos2pif, 0.0f, 0x3F800000},
    {"cos_quarter", hv_cos2pif, 0.25f, 0x80000000},
    {"cos_2p23", hv_cos2pif, 8388608.0f, 0x00000000},  // 2^23 + 0.25 rounds back to 2^23
    {"tan_0p5", hv_tanf, 0.5f, 0x3F0AFC74},
    {"tan_1", hv_tanf, 1.0f, 0x3FC8561C},
    {"tan_cap", hv_tanf, 1.5676547f, 0x439F2CA1},
    {"turns_of_cap", scaleToTurns, 1.5676547f, 0x3E7F7CED},
    {"floor_m2p5", hv_floorf, -2.5f, 0xC0400000},
    {"floor_2p5", hv_floorf, 2.5f, 0x40000000},
    {"floor_m1", hv_floorf, -1.0f, 0xBF800000},
    {"floor_m0p3", hv_floorf, -0.3f, 0xBF800000},
    {"floor_0p3", hv_floorf, 0.3f, 0x00000000},
    {"floor_m0", hv_floorf, -0.0f, 0x80000000},
    {"floor_1e9", hv_floorf, 1.0e9f, 0x4E6E6B28},
};

class FastMathCheckValue : public ::testing::TestWithParam<MathCase> {};

TEST_P(FastMathCheckValue, GivesTheExactBits) {
    const MathCase& c = GetParam();
    EXPECT_EQ(hv_bits(c.routine(c.argument)), c.bits) << std::hexfloat << c.argument;
}

INSTANTIATE_TEST_SUITE_P(Table, FastMathCheckValue, ::testing::ValuesIn(mathCases),
                         [](const ::testing::TestParamInfo<MathCase>& info) { return std::string(info.param.name); });

// The masking floor must agree with the exact floor bit for bit (sign of zero
// included) for every finite float: a sweep over random patterns of every
// exponent, plus the neighbourhoods of the integers and of 2^23.
TEST(FastMathFloor, EqualsTheExactFloorForFiniteValues) {
    auto check = [](float x) {
        if (!std::isfinite(x)) return true;
        return hv_bits(hv_floorf(x)) == hv_bits(std::floor(x));
    };
    hv_test::Noise noise(12345);
    int failures = 0;
    for (int i = 0; i < 2000000 && failures < 10; ++i) {
        const float x = hv_float(noise.nextBits());
        if (!check(x)) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << "x = " << x << " gives " << hv_floorf(x);
        }
    }
    for (int k = -300; k <= 300 && failures < 10; ++k) {
        for (float base : {(float)k, (float)k * 65536.0f, 8388608.0f + (float)k, -8388608.0f - (float)k}) {
            for (float x : {base, std::nextafter(base, -INFINITY), std::nextafter(base, INFINITY), base + 0.5f}) {
                if (!check(x)) {
                    ++failures;
                    ADD_FAILURE() << std::hexfloat << "x = " << x << " gives " << hv_floorf(x);
                }
            }
        }
    }
}

TEST(FastMathFloor, InfinitiesComeBackUnchanged) {
    EXPECT_EQ(hv_floorf(INFINITY), INFINITY);
    EXPECT_EQ(hv_floorf(-INFINITY), -INFINITY);
}

// Relative error of the reciprocal over positive normal arguments whose
// reciprocal is normal too.
TEST(FastMathAccuracy, ReciprocalWithinItsBound) {
    hv_test::Noise noise(777);
    double worst = 0.0;
    for (int i = 0; i < 1000000; ++i) {
        const float x = hv_float(0x01000000u + noise.nextBits() % (0x7E000000u - 0x01000000u));
        const double err = std::fabs((double)hv_rcpf(x) * (double)x - 1.0);
        worst = std::fmax(worst, err);
    }
    EXPECT_LT(worst, 1.25e-5);
    std::printf("reciprocal: largest relative error %.3g\n", worst);
}

// Absolute error of the sine and cosine over several turns in both directions.
TEST(FastMathAccuracy, SineAndCosineWithinTheirBound) {
    double worstSin = 0.0, worstCos = 0.0;
    for (int i = -400000; i <= 400000; ++i) {
        const float x = (float)i * (1.0f / 100000.0f);
        const double turns = 2.0 * M_PI * (double)x;
        worstSin = std::fmax(worstSin, std::fabs((double)hv_sin2pif(x) - std::sin(turns)));
        worstCos = std::fmax(worstCos, std::fabs((double)hv_cos2pif(x) - std::cos(turns)));
    }
    EXPECT_LT(worstSin, 0.0112);
    EXPECT_LT(worstCos, 0.0112);
    std::printf("sine, cosine: largest absolute error %.4g, %.4g\n", worstSin, worstCos);
}

// Relative error of the tangent over the prewarping angles the lowpass uses,
// from 20 Hz at 192 kHz (3.3e-4 rad) up to the cap: this bounds how far its
// -3 dB point can sit from the cutoff. (Far below that the folding step loses
// the angle to cancellation: at 1e-6 rad the error is a few per cent.)
TEST(FastMathAccuracy, TangentWithinItsBoundUpToTheCap) {
    const float cap = 1.5676547f;
    const float lowest = 3.0e-4f;
    double worst = 0.0;
    for (int i = 0; i <= 1000000; ++i) {
        float x = lowest * std::pow(cap / lowest, (float)i * 1.0e-6f);
        if (x > cap) x = cap;
        const double err = std::fabs((double)hv_tanf(x) / std::tan((double)x) - 1.0);
        worst = std::fmax(worst, err);
    }
    EXPECT_LT(worst, 0.008);
    std::printf("tangent: largest relative error %.4g\n", worst);
}

}  // namespace

namespace {

// The four-lane forms must give each lane the scalar routine's bits: over
// random patterns of every exponent (NaNs aside) and over the angles the
// lowpass uses.
TEST(FastMathFourLanes, EachLaneEqualsTheScalarRoutine) {
    hv_test::Noise noise(4242);
    int failures = 0;
    for (int i = 0; i < 400000 && failures < 10; ++i) {
        float x[4], positive[4];
        for (int k = 0; k < 4; ++k) {
            const float wide = hv_float(noise.nextBits());
            const float angle = 1.5676547f * (float)(noise.nextBits() >> 8) * (1.0f / 16777216.0f);
            x[k] = (i & 1) ? angle : wide;
            positive[k] = hv_float(hv_bits(x[k]) & 0x7FFFFFFFu);
        }
        float floor4[4], sin4[4], cos4[4], tan4[4], rcp4[4];
        const hv_f4 lanes = hv_f4_load(x);
        hv_f4_store(floor4, hv_floorf4(lanes));
        hv_f4_store(sin4, hv_sin2pif4(lanes));
        hv_f4_store(cos4, hv_cos2pif4(lanes));
        hv_f4_store(tan4, hv_tanf4(lanes));
        hv_f4_store(rcp4, hv_rcpf4(hv_f4_load(positive)));
        for (int k = 0; k < 4; ++k) {
            const float v = x[k];
            if (std::isnan(v)) continue;
            const bool same = hv_bits(floor4[k]) == hv_bits(hv_floorf(v)) &&
                              hv_bits(sin4[k]) == hv_bits(hv_sin2pif(v)) &&
                              hv_bits(cos4[k]) == hv_bits(hv_cos2pif(v)) &&
                              (std::isnan(tan4[k]) ? std::isnan(hv_tanf(v)) : hv_bits(tan4[k]) == hv_bits(hv_tanf(v))) &&
                              hv_bits(rcp4[k]) == hv_bits(hv_rcpf(positive[k]));
            if (!same) {
                ++failures;
                ADD_FAILURE() << std::hexfloat << "lane " << k << ", x = " << v;
            }
        }
    }
}

}  // namespace

namespace {

// The angle cap's primitive is x < cap ? x : cap in every lane: a NaN (of
// either sign) and anything not below the cap give the cap, bit for bit.
TEST(FastMathFourLanes, CapSelectsLikeTheScalarComparison) {
    const float cap = 0x1.9151d2p+0f;
    const float cases[] = {0.5f, -0.5f, cap, 0x1.9151d4p+0f, 100.0f, -0.0f, 0.0f,
                           std::nanf(""), -std::nanf(""), INFINITY, -INFINITY, 0x1p-149f};
    for (float c : cases) {
        float x[4] = {c, c, c, c}, out[4];
        hv_f4_store(out, hv_f4_below_or(hv_f4_load(x), hv_f4_set(cap)));
        const float expected = c < cap ? c : cap;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(hv_bits(out[k]), hv_bits(expected)) << std::hexfloat << c;
    }
}

}  // namespace

namespace {

// Without the floor, the tangent of angles from +0 up to the lowpass's cap
// still gives each lane the scalar routine's bits.
TEST(FastMathFourLanes, FirstTurnTangentEqualsTheScalarRoutine) {
    const float cap = 0x1.9151d2p+0f;
    hv_test::Noise noise(77);
    for (int i = 0; i < 200000; ++i) {
        float x[4], t[4];
        for (int k = 0; k < 4; ++k) x[k] = cap * (float)(noise.nextBits() >> 8) * (1.0f / 16777216.0f);
        if (i == 0) x[0] = 0.0f, x[1] = cap, x[2] = 0x1p-149f, x[3] = 1e-30f;
        hv_f4_store(t, hv_tanf4_first_turn(hv_f4_load(x)));
        for (int k = 0; k < 4; ++k) ASSERT_EQ(hv_bits(t[k]), hv_bits(hv_tanf(x[k]))) << std::hexfloat << x[k];
    }
}

}  // namespace
