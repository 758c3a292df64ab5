// The filter means what it says: its magnitude response, measured with sine
// bursts through the engine and fitted in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "signal_helpers.h"

namespace {

// Gain of a settled engine at one frequency: a sine burst of amplitude 0.5,
// the transient skipped, then a least-squares fit of a sine and a cosine at
// that frequency (exact for a pure tone, with no need for whole periods).
double measuredGain(float sampleRate, float cutoff, double frequency) {
    effectEngine engine = hv_test::readyEngine(sampleRate, cutoff);
    const double w = 2.0 * M_PI * frequency / sampleRate;
    // The pole's time constant is fs / (2 pi fc) samples; skip 30 of them.
    const size_t settle = (size_t)(30.0 * sampleRate / (2.0 * M_PI * cutoff)) + 64;
    const size_t periods = (size_t)(8.0 * sampleRate / frequency);
    const size_t window = periods > 8192 ? periods : 8192;
    std::vector<float> in(settle + window);
    for (size_t i = 0; i < in.size(); ++i) in[i] = (float)(0.5 * std::sin(w * (double)i));
    const std::vector<float> out = hv_test::render(engine, in, 512);

    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t i = settle; i < in.size(); ++i) {
        const double s = std::sin(w * (double)i), c = std::cos(w * (double)i), y = out[i];
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y * s;
        yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return std::sqrt(a * a + b * b) / 0.5;
}

double dB(double gain) { return 20.0 * std::log10(gain); }

// The bilinear lowpass prewarped at its cutoff, with the exact tangent.
double idealGain(double sampleRate, double cutoff, double frequency) {
    const double r = std::tan(M_PI * frequency / sampleRate) / std::tan(M_PI * cutoff / sampleRate);
    return 1.0 / std::sqrt(1.0 + r * r);
}

struct ResponseCase {
    float sampleRate;
    float cutoff;
};

void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.cutoff << " Hz at " << c.sampleRate << " Hz"; }

class FrequencyResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(FrequencyResponse, UnityAtDc) {
    const ResponseCase& c = GetParam();
    effectEngine engine = hv_test::readyEngine(c.sampleRate, c.cutoff);
    const size_t n = (size_t)(40.0 * c.sampleRate / (2.0 * M_PI * c.cutoff)) + 64;
    const std::vector<float> out = hv_test::render(engine, std::vector<float>(n, 0.5f), 512);
    EXPECT_NEAR(out.back() / 0.5, 1.0, 1e-5);
}

// Bisection on frequency for the half-power point, 1/sqrt(2).
TEST_P(FrequencyResponse, MinusThreeDecibelsWithinOnePercentOfTheCutoff) {
    const ResponseCase& c = GetParam();
    double lo = c.cutoff * 0.8, hi = c.cutoff * 1.25;
    ASSERT_GT(measuredGain(c.sampleRate, c.cutoff, lo), M_SQRT1_2);
    ASSERT_LT(measuredGain(c.sampleRate, c.cutoff, hi), M_SQRT1_2);
    for (int i = 0; i < 24; ++i) {
        const double mid = 0.5 * (lo + hi);
        (measuredGain(c.sampleRate, c.cutoff, mid) > M_SQRT1_2 ? lo : hi) = mid;
    }
    const double corner = 0.5 * (lo + hi);
    const double error = corner / c.cutoff - 1.0;
    std::printf("fs %6.0f Hz, cutoff %5.0f Hz: -3 dB at %9.3f Hz (%+.3f %%)\n", c.sampleRate, c.cutoff, corner,
                100.0 * error);
    EXPECT_LT(std::fabs(error), 0.01);
}

// Across the band the measured response follows the ideal prewarped bilinear
// lowpass; the fast tangent may move it by a few hundredths of a decibel.
TEST_P(FrequencyResponse, FollowsTheIdealBilinearResponse) {
    const ResponseCase& c = GetParam();
    const double lowest = c.cutoff / 8.0 > 10.0 ? c.cutoff / 8.0 : 10.0;
    const double highest = 0.45 * c.sampleRate;
    for (int k = 0; k <= 20; ++k) {
        const double f = lowest * std::pow(highest / lowest, k / 20.0);
        EXPECT_NEAR(dB(measuredGain(c.sampleRate, c.cutoff, f)), dB(idealGain(c.sampleRate, c.cutoff, f)), 0.1)
            << f << " Hz";
    }
}

// Well above the cutoff and well below half the rate the filter behaves as
// its analogue prototype: 6 dB less per octave.
TEST_P(FrequencyResponse, FallsSixDecibelsPerOctaveAboveTheCutoff) {
    const ResponseCase& c = GetParam();
    int octaves = 0;
    for (double f = 8.0 * c.cutoff; 2.0 * f <= c.sampleRate / 16.0; f *= 2.0) {
        const double drop = dB(measuredGain(c.sampleRate, c.cutoff, f)) - dB(measuredGain(c.sampleRate, c.cutoff, 2.0 * f));
        EXPECT_NEAR(drop, 6.02, 0.15) << "octave from " << f << " Hz";
        ++octaves;
    }
    if (octaves == 0) {
        // No room between the cutoff and the rate: check the octave above the
        // cutoff falls at least as fast as the prototype does.
        const double drop = dB(measuredGain(c.sampleRate, c.cutoff, c.cutoff)) -
                            dB(measuredGain(c.sampleRate, c.cutoff, 2.0 * c.cutoff < 0.45 * c.sampleRate ? 2.0 * c.cutoff : 0.45 * c.sampleRate));
        EXPECT_GT(drop, 20.0 * std::log10(std::sqrt(5.0) / std::sqrt(2.0)) - 0.1);
    }
}

const ResponseCase responseCases[] = {
    {44100.0f, 100.0f}, {44100.0f, 1000.0f}, {44100.0f, 10000.0f},
    {48000.0f, 100.0f}, {48000.0f, 1000.0f}, {48000.0f, 10000.0f},
    {96000.0f, 100.0f}, {96000.0f, 1000.0f}, {96000.0f, 10000.0f},
};

INSTANTIATE_TEST_SUITE_P(RatesAndCutoffs, FrequencyResponse, ::testing::ValuesIn(responseCases),
                         [](const ::testing::TestParamInfo<ResponseCase>& info) {
                             return std::to_string((int)info.param.sampleRate) + "Hz_cutoff" +
                                    std::to_string((int)info.param.cutoff);
                         });

}  // namespace
