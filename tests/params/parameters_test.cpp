// The parameter tables and the four value operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "plugin/parameters.h"
#include "vst3/parameter_info.h"

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const parameterDescription* const cutoff = &parameterInData[parameterIndexCutoff];

uint64_t bitsOf(double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Exact comparison that also treats two NaNs, and +0/-0, as different or
// equal by their bits.
#define EXPECT_SAME_DOUBLE(actual, expected) EXPECT_EQ(bitsOf(actual), bitsOf(expected)) << (actual) << " vs " << (expected)

TEST(ParameterTable, CutoffDescription) {
    EXPECT_EQ(cutoff->reserved, 0u);
    EXPECT_SAME_DOUBLE(cutoff->minValue, 20.0);
    EXPECT_SAME_DOUBLE(cutoff->maxValue, 20000.0);
    EXPECT_SAME_DOUBLE(cutoff->defaultValue, 1000.0);
    EXPECT_EQ(cutoff->flags, 8u);
    EXPECT_EQ(bitsOf(cutoff->logRange), 0x401BA18A998FFFA0u);
    // The stored range is the system's own ln(max / min).
    EXPECT_SAME_DOUBLE(cutoff->logRange, std::log(cutoff->maxValue / cutoff->minValue));
}

TEST(ParameterTable, CutoffInfoRecord) {
    vst3::ParameterInfo expected;
    memset(&expected, 0, sizeof expected);  // every unit after a text is zero
    expected.id = 0x6a566fcd;
    memcpy(expected.title, u"Cutoff", sizeof u"Cutoff");
    memcpy(expected.shortTitle, u"Cutoff", sizeof u"Cutoff");
    memcpy(expected.units, u"Hz", sizeof u"Hz");
    expected.stepCount = 0;
    expected.defaultNormalizedValue = 0.5663233347786729;
    expected.unitId = 0;
    expected.flags = 1;  // kCanAutomate

    const vst3::ParameterInfo& info = parameterInfo[parameterIndexCutoff];
    EXPECT_EQ(bitsOf(info.defaultNormalizedValue), 0x3FE21F521D3AC100u);
    // The record has no padding, so the whole of it can be compared.
    EXPECT_EQ(memcmp(&info, &expected, sizeof info), 0);
    // The stored default is the law applied to the default plain value.
    EXPECT_SAME_DOUBLE(info.defaultNormalizedValue, paramPlainToNormalized(cutoff, cutoff->defaultValue));
}

struct MappingCase {
    double normalized;
    double plain;
};

// Normalized to plain by the cutoff's law alone (neither adjusted nor clamped).
const MappingCase toPlainCases[] = {
    {0.0, 20.0},
    {1.0, 19999.999999999996},               // exp(logRange) is 999.9999999999998
    {0.5663233347786729, 999.9999999999999},  // the default does not come back as 1000
    {0.5, 632.4555320336758},
    {2.0, 19999999.999999993},
    {-1.0, 0.020000000000000004},
};

TEST(CutoffLaw, NormalizedToPlain) {
    for (const MappingCase& c : toPlainCases) {
        SCOPED_TRACE(c.normalized);
        EXPECT_SAME_DOUBLE(paramNormalizedToPlain(cutoff, c.normalized), c.plain);
    }
}

// Plain to normalized, without limiting the argument or the result.
const MappingCase toNormalizedCases[] = {
    {0.0, 20.0},
    {1.0, 20000.0},
    {0.5663233347786729, 1000.0},
    {1.1003433318879938, 40000.0},
    {-0.10034333188799373, 10.0},
    {-inf, 0.0},
};

TEST(CutoffLaw, PlainToNormalized) {
    for (const MappingCase& c : toNormalizedCases) {
        SCOPED_TRACE(c.plain);
        EXPECT_SAME_DOUBLE(paramPlainToNormalized(cutoff, c.plain), c.normalized);
    }
    EXPECT_TRUE(std::isnan(paramPlainToNormalized(cutoff, -1.0)));
}

// What a storing operation does: map, adjust, clamp, in this order.
TEST(CutoffLaw, StoringKeepsTheRange) {
    struct {
        double normalized, stored;
    } cases[] = {{2.0, 20000.0}, {-1.0, 20.0}, {1.0, 19999.999999999996}, {1.5, 20000.0}, {-0.5, 20.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.normalized);
        double plain = paramClamp(cutoff, paramAdjust(cutoff, paramNormalizedToPlain(cutoff, c.normalized)));
        EXPECT_SAME_DOUBLE(plain, c.stored);
    }
}

TEST(CutoffLaw, ContinuousValuesAreNotAdjusted) {
    for (double v : {0.4, 0.5, 2.5, -2.5, 999.9999999999999, 1e300, -inf}) EXPECT_SAME_DOUBLE(paramAdjust(cutoff, v), v);
    EXPECT_TRUE(std::isnan(paramAdjust(cutoff, nan)));
}

TEST(CutoffLaw, Clamp) {
    struct {
        double in, out;
    } cases[] = {{19.999999999999996, 20.0}, {20.0, 20.0},       {20000.0, 20000.0}, {20000.000000000004, 20000.0},
                 {-inf, 20.0},               {inf, 20000.0},     {0.0, 20.0},       {-0.0, 20.0},
                 {1000.0, 1000.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_SAME_DOUBLE(paramClamp(cutoff, c.in), c.out);
    }
    EXPECT_TRUE(std::isnan(paramClamp(cutoff, nan)));  // NaN fails both comparisons
}

// The laws for the other kinds of entry, on descriptions of their own.
const parameterDescription linearEntry = {0, -10.0, 30.0, 0.0, 0, 0.0};
const parameterDescription toggleEntry = {0, 0.0, 1.0, 0.0, 0x1, 0.0};
const parameterDescription toggleEntryBit1 = {0, 0.0, 1.0, 0.0, 0x2, 0.0};
const parameterDescription integerEntry = {0, -100.0, 100.0, 0.0, 0x4, 0.0};
const parameterDescription toggleOverInteger = {0, 0.0, 1.0, 0.0, 0x7, 0.0};

TEST(OtherLaws, Linear) {
    EXPECT_SAME_DOUBLE(paramNormalizedToPlain(&linearEntry, 0.0), -10.0);
    EXPECT_SAME_DOUBLE(paramNormalizedToPlain(&linearEntry, 0.25), 0.0);
    EXPECT_SAME_DOUBLE(paramNormalizedToPlain(&linearEntry, 1.0), 30.0);
    EXPECT_SAME_DOUBLE(paramNormalizedToPlain(&linearEntry, 2.0), 70.0);
    EXPECT_SAME_DOUBLE(paramPlainToNormalized(&linearEntry, 10.0), 0.5);
    EXPECT_SAME_DOUBLE(paramPlainToNormalized(&linearEntry, -50.0), -1.0);
}

TEST(OtherLaws, TwoStateSnapsAtOneHalf) {
    struct {
        double in, out;
    } cases[] = {{0.4, 0.0}, {0.5, 1.0}, {0.49999999999999994, 0.0}, {nan, 0.0}, {-inf, 0.0}, {inf, 1.0}, {7.0, 1.0}};
    for (const parameterDescription* entry : {&toggleEntry, &toggleEntryBit1, &toggleOverInteger}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.in);
            EXPECT_SAME_DOUBLE(paramAdjust(entry, c.in), c.out);
        }
    }
}

TEST(OtherLaws, IntegerRoundsHalvesAwayFromZero) {
    struct {
        double in, out;
    } cases[] = {{2.5, 3.0},
                 {-2.5, -3.0},
                 {2.4999999999999996, 2.0},
                 {0.49999999999999994, 1.0},  // the double sum with 0.5 is exactly 1
                 {-0.49999999999999994, -1.0},
                 {0.0, 0.0},
                 {-0.4, 0.0},
                 {7.0, 7.0},
                 // Beyond the 32-bit range and NaN: saturated, and 0.
                 {1e12, 2147483647.0},
                 {-1e12, -2147483648.0},
                 {inf, 2147483647.0},
                 {nan, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(paramAdjust(&integerEntry, c.in), c.out);
    }
}

}  // namespace
