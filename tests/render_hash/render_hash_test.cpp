// The same bits everywhere: one fixed render — white noise through the
// plug-in at 48 kHz, blocks of uneven length, automation points at and
// between block edges so the cutoff glides across them, and a state load
// between two blocks — driven through the loaded bundle's interface tables.
// The output's hash is committed below; Linux (g++ and clang) and Windows
// (MinGW-w64 under Wine) must all reproduce it exactly.
//
// If the signal path changes on purpose, the new hash is printed by the
// failing test; commit it only after every platform agrees on it.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host_doubles.h"

using namespace hv_test;

namespace {

constexpr uint64_t kCommittedHash = 0xac2a625395d49be8ull;

// Exact on every platform: a 32-bit integer becomes the nearest float, and
// the scale is a power of two.
struct Noise {
    uint32_t state = 0x2545F491u;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float)(int32_t)state * (1.0f / 2147483648.0f);
    }
};

struct Fnv1a {
    uint64_t value = 0xcbf29ce484222325ull;
    void add(const void* data, size_t size) {
        const unsigned char* p = (const unsigned char*)data;
        for (size_t i = 0; i < size; i++) value = (value ^ p[i]) * 0x100000001b3ull;
    }
    void addFloat(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        unsigned char le[4] = {(unsigned char)bits, (unsigned char)(bits >> 8), (unsigned char)(bits >> 16),
                               (unsigned char)(bits >> 24)};
        add(le, 4);
    }
};

struct Step {
    int numSamples;
    std::vector<std::pair<int32_t, double>> points;  // (offset, normalized cutoff)
    float stateHzBefore;                             // > 0: setState before this block
};

// Glides start at block edges (points at 0), continue across short and long
// blocks, and are retargeted mid-glide; points inside a block take effect
// after it, and a loaded state wins over the automation before it.
const std::vector<Step> kSchedule = {
    {256, {}, 0},
    {128, {{0, 0.05}}, 0},                     // down to ~28 Hz at the edge
    {1, {}, 0},                                // one-sample block mid-glide
    {333, {{0, 0.95}, {100, 0.2}}, 0},         // up, then 0.2 for the next block
    {64, {}, 0},
    {512, {{17, 0.5}, {400, 0.75}}, 0},        // first point off the edge: only 0.75 applies, after
    {97, {}, 0},
    {200, {{0, 0.0}, {199, 1.0}}, 0},          // bottom of the range, then the top
    {300, {}, 0},
    {150, {{0, 0.6}}, 250.0f},                 // state load, then automation at the edge
    {150, {}, 0},
    {480, {}, 5000.0f},                        // state load alone
    {256, {{0, -0.5}, {128, 1.5}, {255, 0.33}}, 0},  // out-of-range points clamp
    {1024, {}, 0},
    {7, {{0, 0.9}}, 0},
    {13, {{0, 0.1}}, 0},
    {2048, {{0, 0.42}}, 0},
};

uint64_t render(std::vector<float>* firstBlocks) {
    Processor processor;
    if (!processor.component || !processor.audio) return 0;
    processor.prepare(48000.0);
    if (testing::Test::HasFatalFailure()) return 0;

    Noise noise;
    Fnv1a hash;
    for (const Step& step : kSchedule) {
        if (step.stateHzBefore > 0) EXPECT_EQ(processor.setState(step.stateHzBefore), vst3::kResultOk);
        MonoBlock block(step.numSamples);
        for (int i = 0; i < step.numSamples; i++) block.in[(size_t)i] = noise.next();
        ParamChanges changes;
        if (!step.points.empty()) changes.add(step.points);
        EXPECT_EQ(processor.process(block.prepare(step.points.empty() ? nullptr : changes.changes())),
                  vst3::kResultOk);
        for (int i = 0; i < step.numSamples; i++) {
            hash.addFloat(block.out[(size_t)i]);
            if (firstBlocks) firstBlocks->push_back(block.out[(size_t)i]);
        }
    }
    // The state that the render leaves behind belongs to it too.
    std::vector<uint8_t> state = processor.stateBytes();
    hash.add(state.data(), state.size());
    processor.component->vtbl->setActive(processor.component, 0);
    processor.component->vtbl->terminate(processor.component);
    return hash.value;
}

TEST(RenderHash, FixedRenderGivesTheCommittedBits) {
    std::vector<float> out;
    uint64_t hash = render(&out);
    ASSERT_FALSE(HasFailure());
    std::printf("render hash: 0x%016" PRIx64 "\n", hash);
    RecordProperty("render_hash", testing::PrintToString(hash));

    // A render that went silent or blew up must not be committed as the reference.
    size_t nonzero = 0;
    for (float v : out) {
        ASSERT_TRUE(std::isfinite(v));
        if (v != 0.0f) nonzero++;
    }
    EXPECT_GT(nonzero, out.size() * 9 / 10);

    EXPECT_EQ(hash, kCommittedHash) << "render hash 0x" << std::hex << hash;
}

TEST(RenderHash, RenderIsRepeatable) {
    // Same bits from a fresh instance: nothing leaks between instances.
    EXPECT_EQ(render(nullptr), render(nullptr));
}

}  // namespace
