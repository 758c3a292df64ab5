// The effect engine as the processor drives it: blocks, glides across
// blocks, activation, in-place buffers, recovery from NaN and infinity, and
// a digest of a long render that must be the same on every build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "signal_helpers.h"

namespace {

using hv_test::Noise;
using hv_test::glidingEngine;
using hv_test::readyEngine;
using hv_test::render;
using hv_test::sameBits;

// The lowpass operations called directly, sample by sample, as the engine is
// meant to call them: the reference the engine's output must equal.
std::vector<float> referenceRender(hv_lp1_coeffs& coeffs, hv_lp1_state& state, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    hv_test::lowpassPerSample(coeffs, state, in.data(), out.data(), in.size());
    return out;
}

TEST(EngineInit, TargetIsTheCutoffDefault) {
    effectEngine engine;
    engineInit(&engine);
    EXPECT_EQ(engine.lpCoeffs.cutoff, 1000.0f);
}

// The engine groups the coefficient work of a glide by four samples; its
// output and records must still be those of the lowpass operations called
// sample by sample. Short glides settle inside a group, blocks of every
// length end inside one, and new targets arrive mid-glide.
class EngineAgainstLowpass : public ::testing::TestWithParam<size_t> {};

TEST_P(EngineAgainstLowpass, EqualsTheOperationsSampleBySample) {
    const float targets[] = {3000.0f, 1000.5f, 1001.0f, 20.0f, 20000.0f, 20.1f, 999.0f, 5000.0f};
    for (float rate : {44100.0f, 32000.0f}) {
        effectEngine engine = readyEngine(rate, 1000.0f);
        hv_lp1_coeffs coeffs = engine.lpCoeffs;
        hv_lp1_state state = engine.lpState;
        Noise noise(1);
        for (float target : targets) {
            engineSetParameter(&engine, engineParamCutoff, target);
            hv_lp1_set_cutoff(&coeffs, target);
            const std::vector<float> in = noise.block(700);
            ASSERT_TRUE(sameBits(render(engine, in, GetParam()), referenceRender(coeffs, state, in)))
                << rate << " Hz, target " << target;
            ASSERT_EQ(std::memcmp(&coeffs, &engine.lpCoeffs, sizeof coeffs), 0) << rate << " Hz, target " << target;
            ASSERT_EQ(std::memcmp(&state, &engine.lpState, sizeof state), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, EngineAgainstLowpass, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 9, 256, 700));

// One block of 3000 samples against the same signal in smaller blocks, with
// a glide running through all of them: the output may not depend on how the
// host divides the signal.
class EngineBlockSplit : public ::testing::TestWithParam<size_t> {};

TEST_P(EngineBlockSplit, SameOutputAsOneLongBlock) {
    Noise noise(2);
    const std::vector<float> in = noise.block(3000);
    // 20 kHz down to 20 Hz takes about 3300 samples at 48 kHz.
    effectEngine whole = glidingEngine(48000.0f, 20000.0f, 20.0f);
    effectEngine split = glidingEngine(48000.0f, 20000.0f, 20.0f);
    const std::vector<float> a = render(whole, in, 3000);
    const std::vector<float> b = render(split, in, GetParam());
    ASSERT_NE(whole.lpCoeffs.smoothed_cutoff, 20.0f) << "the glide must still run at the end";
    EXPECT_TRUE(sameBits(a, b));
    EXPECT_EQ(std::memcmp(&whole, &split, sizeof whole), 0);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, EngineBlockSplit, ::testing::Values(1, 7, 64, 512, 2999));

TEST(EngineProcess, InPlaceGivesTheSameSamples) {
    Noise noise(3);
    const std::vector<float> in = noise.block(2048);
    effectEngine separate = glidingEngine(96000.0f, 400.0f, 9000.0f);
    effectEngine inPlace = glidingEngine(96000.0f, 400.0f, 9000.0f);
    const std::vector<float> expected = render(separate, in, 128);
    std::vector<float> buffer = in;
    for (size_t at = 0; at < buffer.size(); at += 128) {
        float* p = buffer.data() + at;
        engineProcess(&inPlace, &p, &p, 128);
    }
    EXPECT_TRUE(sameBits(buffer, expected));
}

TEST(EngineProcess, ReadsOnlyTheFirstChannel) {
    effectEngine engine = readyEngine(48000.0f, 1000.0f);
    float in[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float out[4] = {};
    float guardOut[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    const float* inputs[2] = {in, nullptr};
    float* outputs[2] = {out, guardOut};
    engineProcess(&engine, inputs, outputs, 4);
    EXPECT_EQ(hv_bits(out[0]), 0x3D7B3EF0u);
    EXPECT_EQ(hv_bits(out[3]), 0x3DB58166u);
    for (float v : guardOut) EXPECT_EQ(v, 7.0f);
}

// A second activation during a glide ends it on its target and clears the
// memory: the next block is what a fresh engine at that target gives.
TEST(EngineActivation, SecondActivationEndsTheGlideFromSilence) {
    Noise noise(4);
    effectEngine engine = readyEngine(48000.0f, 1000.0f);
    engineSetParameter(&engine, engineParamCutoff, 5000.0f);
    render(engine, noise.block(300), 100);
    ASSERT_NE(engine.lpCoeffs.smoothed_cutoff, 5000.0f);
    engineSetSampleRate(&engine, 44100.0f);
    engineReset(&engine);
    EXPECT_EQ(engine.lpCoeffs.cutoff, 5000.0f) << "the last target stays";

    effectEngine fresh = readyEngine(44100.0f, 5000.0f);
    const std::vector<float> in = noise.block(512);
    EXPECT_TRUE(sameBits(render(engine, in, 512), render(fresh, in, 512)));
    EXPECT_EQ(engine.lpCoeffs.smoothed_cutoff, 5000.0f);
}

TEST(EngineActivation, InitializeAgainBringsTheDefaultBack) {
    effectEngine engine = readyEngine(48000.0f, 7000.0f);
    engineInit(&engine);
    EXPECT_EQ(engine.lpCoeffs.cutoff, 1000.0f);
}

TEST(EngineParameter, TheValueInForceStartsNoGlide) {
    effectEngine engine = readyEngine(48000.0f, 2500.0f);
    const hv_lp1_coeffs before = engine.lpCoeffs;
    engineSetParameter(&engine, engineParamCutoff, 2500.0f);
    Noise noise(5);
    render(engine, noise.block(64), 64);
    EXPECT_EQ(std::memcmp(&before, &engine.lpCoeffs, sizeof before), 0);
}

TEST(EngineParameter, OtherIndicesChangeNothing) {
    effectEngine engine = readyEngine(48000.0f, 2500.0f);
    const effectEngine before = engine;
    engineSetParameter(&engine, 1, 100.0f);
    engineSetParameter(&engine, -1, 100.0f);
    EXPECT_EQ(std::memcmp(&before, &engine, sizeof before), 0);
}

struct PoisonCase {
    const char* name;
    float value;
    size_t position;  // within the 256-sample block
};

void PrintTo(const PoisonCase& c, std::ostream* os) { *os << c.name; }

const PoisonCase poisonCases[] = {
    {"nan_first", NAN, 0},       {"nan_middle", NAN, 100},         {"nan_last", NAN, 255},
    {"inf_middle", INFINITY, 100}, {"minus_inf_last", -INFINITY, 255}, {"huge_pair", 3.0e38f, 254},
};

// One bad sample spoils its own block from that sample on, and nothing more:
// the next block starts from silent memory, the glide carries on untouched.
class EngineRecovery : public ::testing::TestWithParam<PoisonCase> {};

TEST_P(EngineRecovery, NextBlockStartsFromSilence) {
    const PoisonCase& c = GetParam();
    Noise noise(6);
    std::vector<float> bad = noise.block(256);
    const std::vector<float> good = bad;
    bad[c.position] = c.value;
    if (c.value == 3.0e38f) bad[c.position + 1] = -3.0e38f;  // finite, but overflows the memory

    effectEngine engine = readyEngine(48000.0f, 1000.0f);
    effectEngine reference = readyEngine(48000.0f, 1000.0f);
    engineSetParameter(&engine, engineParamCutoff, 4000.0f);
    engineSetParameter(&reference, engineParamCutoff, 4000.0f);

    const std::vector<float> spoiled = render(engine, bad, 256);
    const std::vector<float> clean = render(reference, good, 256);
    for (size_t i = 0; i < c.position; ++i) ASSERT_EQ(hv_bits(spoiled[i]), hv_bits(clean[i])) << i;
    EXPECT_FALSE(std::isfinite(spoiled[255]));
    EXPECT_EQ(engine.lpState.prev_output, 0.0f);
    EXPECT_EQ(engine.lpState.prev_integrator_input, 0.0f);
    EXPECT_EQ(std::memcmp(&engine.lpCoeffs, &reference.lpCoeffs, sizeof reference.lpCoeffs), 0);

    // From here on: the reference engine with its memory cleared.
    hv_lp1_reset_state(&reference.lpState);
    const std::vector<float> next = noise.block(1024);
    const std::vector<float> recovered = render(engine, next, 256);
    EXPECT_TRUE(sameBits(recovered, render(reference, next, 256)));
    for (float v : recovered) ASSERT_TRUE(std::isfinite(v));
}

INSTANTIATE_TEST_SUITE_P(Table, EngineRecovery, ::testing::ValuesIn(poisonCases),
                         [](const ::testing::TestParamInfo<PoisonCase>& info) { return std::string(info.param.name); });

// A long render through many rates, targets (the capped 20 kHz and the
// 20.1 Hz prewarping case among them) and irregular block sizes, glides
// crossing block ends. Its digest is fixed: a contracted multiply-add or a
// reordered sum anywhere in the signal path changes it. The matrix script
// reads HV_FP_DIGEST_FILE to compare the builds with each other.
// The digests of a long render: five sample rates, random block sizes and
// targets. Mono: the engine on the noise of seed 2026. Stereo: the stereo
// block on that noise (left) and on the noise of seed 2027 (right), each
// channel in place, with the mono render's schedule of blocks and targets.
std::vector<std::string> longRenderDigests(int channels, uint32_t firstSeed = 2026) {
    const float rates[] = {44100.0f, 48000.0f, 32000.0f, 96000.0f, 40081.0f};
    const float targets[] = {20.0f, 20.1f, 20000.0f, 1000.0f, 137.5f, 5000.0f, 19999.0f, 440.0f, 8000.0f, 60.0f};
    Noise noise[2] = {Noise(firstSeed), Noise(firstSeed + 1)};
    Noise schedule(99);
    hv_test::Digest digest[2];
    effectEngine engine;
    engineInit(&engine);
    std::vector<float> buffer[2] = {std::vector<float>(1024), std::vector<float>(1024)};
    for (float rate : rates) {
        engineSetSampleRate(&engine, rate);
        engineReset(&engine);
        for (int block = 0; block < 400; ++block) {
            if (schedule.nextBits() % 4 == 0) {
                engineSetParameter(&engine, engineParamCutoff, targets[schedule.nextBits() % 10]);
            }
            const int n = 1 + (int)(schedule.nextBits() % 1024);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i) buffer[c][i] = noise[c].next();
            float* p[2] = {buffer[0].data(), buffer[1].data()};
            engineProcessChannels(&engine, channels, (const float* const*)p, p, (uint32_t)n);
            for (int c = 0; c < channels; ++c) digest[c].add(p[c], (size_t)n);
        }
    }
    std::vector<std::string> texts;
    for (int c = 0; c < channels; ++c) {
        char text[32];
        std::snprintf(text, sizeof text, "%016llx", (unsigned long long)digest[c].value());
        texts.push_back(text);
    }
    return texts;
}

std::string longRenderDigest() {
    return longRenderDigests(1)[0];
}

const char* const knownDigest = "3c585bd9a759a2da";

TEST(EngineDigest, LongRenderHasTheKnownDigest) {
    const std::string text = longRenderDigest();
    std::printf("render digest: %s\n", text.c_str());
    if (const char* path = std::getenv("HV_FP_DIGEST_FILE")) {
        if (FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "%s\n", text.c_str());
            std::fclose(f);
        }
    }
    EXPECT_EQ(text, knownDigest);
}

// Each instruction set's glide, forced in turn, renders the same bits; a
// path this CPU lacks cannot be forced (AVX2 under AArch64 or an old x86-64).
TEST(EngineDigest, EveryGlidePathHasTheKnownDigest) {
    for (hv_lp1_glide_path path : {hv_lp1_glide_sse2, hv_lp1_glide_avx2}) {
        if (!hv_lp1_force_glide_path(path)) {
            std::printf("glide path %d: not on this CPU\n", (int)path);
            continue;
        }
        EXPECT_EQ(longRenderDigest(), knownDigest) << "glide path " << (int)path;
    }
    EXPECT_TRUE(hv_lp1_force_glide_path(hv_lp1_glide_fastest));
}

// The mono engine on the right channel's noise alone: what the stereo
// render's right channel must give.
std::string rightChannelMonoDigest() { return longRenderDigests(1, 2027)[0]; }

// The stereo block through the long render on each glide path: its left
// channel has the mono digest, its right channel the mono engine's digest of
// the right signal.
TEST(EngineDigest, EachStereoChannelHasTheMonoDigestOnEveryGlidePath) {
    const std::string right = rightChannelMonoDigest();
    for (hv_lp1_glide_path path : {hv_lp1_glide_sse2, hv_lp1_glide_avx2, hv_lp1_glide_fastest}) {
        if (!hv_lp1_force_glide_path(path)) continue;
        const std::vector<std::string> digests = longRenderDigests(2);
        EXPECT_EQ(digests[0], knownDigest) << "glide path " << (int)path << ", left";
        EXPECT_EQ(digests[1], right) << "glide path " << (int)path << ", right";
    }
    EXPECT_TRUE(hv_lp1_force_glide_path(hv_lp1_glide_fastest));
}

}  // namespace
