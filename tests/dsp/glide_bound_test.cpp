// The glide's distance bound (hv_lp1_glide.h) against the smoother itself:
// wherever the bound says that no step of the first groups of eight snaps,
// the scalar smoother, stepped one sample at a time, must not snap there;
// and far from the target the bound must let most of a glide go untested,
// or the block routine would test every group after all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "hv_lp1.h"
#include "hv_lp1_glide.h"

namespace {

struct BoundCase {
    float rate, start, target;
};

// Glides up and down the range, short and long, at low and high rates (the
// pole of the smoother from about 0.975 to 0.999), a start on the target and
// one within the snapping distance.
const BoundCase boundCases[] = {
    {48000.0f, 20.0f, 20000.0f},   {48000.0f, 20000.0f, 20.0f},  {44100.0f, 1000.0f, 1001.5f},
    {96000.0f, 137.5f, 5000.0f},   {8000.0f, 20.0f, 3999.0f},     {8000.0f, 3999.0f, 20.0f},
    {192000.0f, 19999.0f, 20.1f},  {32000.0f, 440.0f, 441.0f},    {48000.0f, 1000.0f, 1000.0f},
    {48000.0f, 1000.0f, 1000.5f},  {22050.0f, 60.0f, 8000.0f},    {48000.0f, 700.0f, 2000.0f},
};

class GlideBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(GlideBound, NeverClaimsAGroupInWhichTheSmootherSnaps) {
    const BoundCase c = GetParam();
    hv_lp1_coeffs coeffs;
    hv_lp1_init(&coeffs);
    hv_lp1_set_sample_rate(&coeffs, c.rate);
    const float threshold = (coeffs.sticky_thresh_sq * c.target) * c.target;
    // Every value of the glide, from the start (step 0) to the first step
    // on which the smoother lands on the target.
    std::vector<float> values{c.start};
    while (hv_bits(values.back()) != hv_bits(c.target) && values.size() < 100000) {
        values.push_back(hv_smooth_sticky(&coeffs, values.back(), c.target));
    }
    const int snapStep = (int)values.size() - 1;
    ASSERT_EQ(hv_bits(values.back()), hv_bits(c.target));

    const float pole = coeffs.smoothing_coeff * (1.0f - 0x1p-18f);
    const float pole2 = pole * pole;
    const float pole4 = pole2 * pole2;
    const float pole8 = pole4 * pole4;
    // Blocks of 1024 samples, each taking the bound afresh from its
    // first value, as the block routine does, until one is not proven whole.
    const int blockGroups = 128;
    int proven = 0;  // steps
    for (;;) {
        const hv_lp1_distance_bound bound =
            hv_lp1_distance_bound_start(hv_f4_set(values[(size_t)proven]), hv_f4_set(c.target), hv_f4_set(threshold));
        float power = 1.0f;
        int farGroups = 0;
        for (int groups = 1; groups <= blockGroups; ++groups) {
            power *= pole8;
            if (!hv_lp1_distance_bound_far(&bound, power, groups)) break;
            farGroups = groups;
        }
        proven += 8 * farGroups;
        if (farGroups < blockGroups) break;
    }
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.start << " -> " << c.target << ": snaps on step "
                                      << snapStep << ", the bound proves " << proven << " steps");
    EXPECT_LT(proven, std::max(snapStep, 1));
    // The bound stops a little above the snapping distance (its error
    // allowance grows over a long block): within a few groups of the snap,
    // or a sixteenth of the glide.
    EXPECT_LE(snapStep - proven, std::max(64, snapStep / 16));
}

INSTANTIATE_TEST_SUITE_P(Table, GlideBound, ::testing::ValuesIn(boundCases));

}  // namespace
