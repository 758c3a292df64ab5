// The audio path: silence while inactive, odd bus layouts, the floating-point
// mode, in-place processing and block-size independence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "float_mode.h"
#include "host_doubles.h"

using namespace vst3;
using namespace hv_test;

namespace {

bool allEqual(const float* p, int n, float v) {
    for (int i = 0; i < n; i++)
        if (!(p[i] == v)) return false;
    return true;
}

std::vector<float> run(Processor& p, const std::vector<float>& in, ParamChanges* changes = nullptr) {
    MonoBlock block((int)in.size());
    std::copy(in.begin(), in.end(), block.in.begin());
    p.process(block.prepare(changes));
    return std::vector<float>(block.out.begin(), block.out.begin() + (long)in.size());
}

}  // namespace

TEST(ProcessorAudio, FiltersTheSignal) {
    Processor p;
    p.prepare();
    std::vector<float> in = noise(1024, 1);
    std::vector<float> out = run(p, in);
    double inEnergy = 0, outEnergy = 0;
    for (size_t i = 0; i < in.size(); i++) inEnergy += in[i] * in[i], outEnergy += out[i] * out[i];
    EXPECT_GT(outEnergy, 0.0);
    EXPECT_LT(outEnergy, 0.5 * inEnergy) << "white noise through a 1 kHz lowpass at 48 kHz keeps far less energy";
}

// How a processor is brought to the point where it must write silence.
struct SilentCase {
    const char* name;
    std::function<void(Processor&)> setUp;
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

class ProcessorSilence : public ::testing::TestWithParam<SilentCase> {};

TEST_P(ProcessorSilence, WritesExactlyNumSamplesZerosAndLeavesTheInput) {
    Processor p;
    ASSERT_NE(p.component, nullptr);
    GetParam().setUp(p);
    MonoBlock block(100);
    std::vector<float> in = noise(100, 2);
    std::copy(in.begin(), in.end(), block.in.begin());
    EXPECT_EQ(p.process(block.prepare()), kResultOk);
    EXPECT_TRUE(allZeroBits(block.outPtr, 100));
    EXPECT_TRUE(allEqual(block.outPtr + 100, MonoBlock::guard, MonoBlock::untouched));
    EXPECT_TRUE(std::equal(in.begin(), in.end(), block.in.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Setups, ProcessorSilence,
    ::testing::Values(
        // Hosts that call out of order meet a cleared object.
        SilentCase{"BeforeInitialize", [](Processor&) {}},
        SilentCase{"BeforeSetActive", [](Processor& p) { p.initialize(); }},
        SilentCase{"BusesNeverActivated",
                   [](Processor& p) {
                       p.initialize();
                       ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
                       p.audio->vtbl->setupProcessing(p.audio, &setup);
                       p.component->vtbl->setActive(p.component, 1);
                   }},
        // Activated without a sample rate (no setupProcessing, or a rate that
        // is not positive): the filter has no defined coefficients.
        SilentCase{"ActivatedWithoutSetupProcessing",
                   [](Processor& p) {
                       p.initialize();
                       p.component->vtbl->activateBus(p.component, kAudio, kInput, 0, 1);
                       p.component->vtbl->activateBus(p.component, kAudio, kOutput, 0, 1);
                       p.component->vtbl->setActive(p.component, 1);
                   }},
        SilentCase{"ActivatedAtRateZero", [](Processor& p) { p.prepare(0.0); }},
        SilentCase{"ActivatedAtNegativeRate", [](Processor& p) { p.prepare(-48000.0); }},
        SilentCase{"OnlyInputBusActive",
                   [](Processor& p) {
                       p.prepare();
                       p.component->vtbl->activateBus(p.component, kAudio, kOutput, 0, 0);
                       p.component->vtbl->setActive(p.component, 1);
                   }},
        SilentCase{"OnlyOutputBusActive",
                   [](Processor& p) {
                       p.prepare();
                       p.component->vtbl->activateBus(p.component, kAudio, kInput, 0, 0);
                       p.component->vtbl->setActive(p.component, 1);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessorAudio, EmptyAndNegativeBlocksTouchNoBuffer) {
    Processor p;
    p.prepare();
    for (int n : {0, -1, -4096}) {
        MonoBlock block(0);
        block.data.numSamples = n;
        EXPECT_EQ(p.process(block.prepare()), kResultOk);
        EXPECT_TRUE(allEqual(block.outPtr, MonoBlock::guard, MonoBlock::untouched)) << n;
        EXPECT_TRUE(allEqual(block.inPtr, MonoBlock::guard, MonoBlock::untouched)) << n;
    }
    // An inactive processor writes nothing for them either.
    Processor q;
    ASSERT_EQ(q.initialize(), kResultOk);
    MonoBlock block(0);
    block.data.numSamples = -1;
    q.process(block.prepare());
    EXPECT_TRUE(allEqual(block.outPtr, MonoBlock::guard, MonoBlock::untouched));
}

// Blocks that do not match the declared layout: one input pointer and one
// output pointer are taken, and without both the outputs that exist get
// silence and the engine is not called.
namespace {

struct Layout {
    std::vector<std::vector<float>> inChannels[2], outChannels[2];
    std::vector<float*> inPtrs[2], outPtrs[2];
    AudioBusBuffers inBuses[2]{}, outBuses[2]{};
    ProcessData data{};
    static constexpr int n = 48;

    // channels per bus; a negative count means one null channel pointer.
    Layout(std::vector<int> ins, std::vector<int> outs) {
        for (size_t b = 0; b < ins.size(); b++) setUp(inChannels[b], inPtrs[b], inBuses[b], ins[b], 10 + (int)b);
        for (size_t b = 0; b < outs.size(); b++) setUp(outChannels[b], outPtrs[b], outBuses[b], outs[b], -1);
        data.numSamples = n;
        data.numInputs = (int32)ins.size();
        data.numOutputs = (int32)outs.size();
        data.inputs = ins.empty() ? nullptr : inBuses;
        data.outputs = outs.empty() ? nullptr : outBuses;
    }
    void setUp(std::vector<std::vector<float>>& ch, std::vector<float*>& ptrs, AudioBusBuffers& bus, int count,
               int seed) {
        int real = count < 0 ? -count : count;
        for (int c = 0; c < real; c++) {
            ch.push_back(seed < 0 ? std::vector<float>(n + MonoBlock::guard, MonoBlock::untouched)
                                  : noise(n + MonoBlock::guard, (uint32_t)(seed * 10 + c)));
            ptrs.push_back(ch.back().data());
        }
        if (count < 0) ptrs[0] = nullptr;
        bus.numChannels = real;
        bus.channelBuffers32 = ptrs.empty() ? nullptr : ptrs.data();
    }
};

struct LayoutCase {
    const char* name;
    std::vector<int> ins, outs;
    int filteredFromBus;  // input bus whose first channel lands in the first output channel; -1: silence
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class ProcessorLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ProcessorLayouts, OnePointerEachOrSilence) {
    const LayoutCase& lc = GetParam();
    Processor p, twin;
    p.prepare();
    twin.prepare();
    Layout layout(lc.ins, lc.outs);
    EXPECT_EQ(p.process(&layout.data), kResultOk);

    for (int b = 0; b < (int)lc.outs.size(); b++) {
        for (size_t c = 0; c < layout.outChannels[b].size(); c++) {
            SCOPED_TRACE("output bus " + std::to_string(b) + " channel " + std::to_string(c));
            const float* out = layout.outChannels[b][c].data();
            bool nulled = lc.outs[(size_t)b] < 0 && c == 0;
            bool engineTarget = lc.filteredFromBus >= 0 && b == 0 && c == 0;
            EXPECT_TRUE(allEqual(out + Layout::n, MonoBlock::guard, MonoBlock::untouched)) << "written past the block";
            if (nulled) {
                EXPECT_TRUE(allEqual(out, Layout::n, MonoBlock::untouched));
            } else if (engineTarget) {
                const std::vector<float>& in = layout.inChannels[lc.filteredFromBus][0];
                std::vector<float> expected = run(twin, std::vector<float>(in.begin(), in.begin() + Layout::n));
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out));
            } else if (lc.filteredFromBus < 0) {
                EXPECT_TRUE(allZeroBits(out, Layout::n));
            } else {
                EXPECT_TRUE(allEqual(out, Layout::n, MonoBlock::untouched)) << "a further channel was written";
            }
        }
    }
    // Inputs are never written.
    for (int b = 0; b < (int)lc.ins.size(); b++)
        for (size_t c = 0; c < layout.inChannels[b].size(); c++)
            EXPECT_EQ(layout.inChannels[b][c], noise(Layout::n + MonoBlock::guard, (uint32_t)((10 + b) * 10 + (int)c)));

    if (lc.filteredFromBus < 0) {
        // The engine was not called: the next regular block matches a fresh twin.
        std::vector<float> next = noise(Layout::n, 99);
        EXPECT_EQ(run(p, next), run(twin, next));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ProcessorLayouts,
    ::testing::Values(LayoutCase{"MonoInMonoOut", {1}, {1}, 0},
                      LayoutCase{"StereoBusesAndExtraBuses", {2, 2}, {2, 2}, 0},
                      LayoutCase{"FirstInputBusHasNoChannel", {0, 1}, {1}, 1},
                      LayoutCase{"NoInputBus", {}, {2, 1}, -1},
                      LayoutCase{"InputBusWithoutChannels", {0}, {1}, -1},
                      LayoutCase{"NullInputChannel", {-1}, {2}, -1},
                      LayoutCase{"NoOutputBus", {1}, {}, -1},
                      LayoutCase{"NullFirstOutputChannel", {1}, {-2, 1}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Inactive, every channel of every output bus gets numSamples zeros.
TEST(ProcessorAudio, InactiveSilencesEveryOutputChannel) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    Layout layout({2}, {2, 1});
    EXPECT_EQ(p.process(&layout.data), kResultOk);
    for (int b = 0; b < 2; b++) {
        for (const std::vector<float>& channel : layout.outChannels[b]) {
            EXPECT_TRUE(allZeroBits(channel.data(), Layout::n));
            EXPECT_TRUE(allEqual(channel.data() + Layout::n, MonoBlock::guard, MonoBlock::untouched));
        }
    }
}

// The host's mode bits come back as they were, and inside process subnormal
// numbers are flushed.
TEST(ProcessorAudio, FloatingPointModeIsScopedToProcess) {
    const FloatMode saved = readFloatMode();
    for (FloatMode mode : hostModes) {
        SCOPED_TRACE(mode);
        Processor p;
        p.prepare();
        MonoBlock block(64);
        for (int i = 0; i < 64; i++) block.in[(size_t)i] = 1e-40f;  // subnormal
        writeFloatMode((saved & ~controlledBits) | mode);
        const FloatMode entry = readFloatMode();
        p.process(block.prepare());
        const FloatMode exit = readFloatMode();
        writeFloatMode(saved);
        EXPECT_EQ(exit & ~stickyFlags, entry & ~stickyFlags);
        for (int i = 0; i < 64; i++) ASSERT_EQ(block.out[(size_t)i], 0.0f) << "subnormal reached the output at " << i;
    }
}

TEST(ProcessorAudio, InPlaceEqualsSeparateBuffers) {
    Processor p, twin;
    p.prepare();
    twin.prepare();
    ParamChanges glide;
    glide.add({{0, 0.3}});
    ParamChanges glide2 = glide;
    std::vector<float> in = noise(512, 6);
    std::vector<float> separate = run(twin, in, &glide2);

    std::vector<float> buffer = in;
    float* ptr = buffer.data();
    AudioBusBuffers bus{};
    bus.numChannels = 1;
    bus.channelBuffers32 = &ptr;
    ProcessData data{};
    data.numSamples = 512;
    data.numInputs = data.numOutputs = 1;
    data.inputs = data.outputs = &bus;
    data.inputParameterChanges = &glide;
    p.process(&data);
    EXPECT_EQ(buffer, separate);
}

// The same signal in one block and in many blocks of varying size gives the
// same samples, glide included.
TEST(ProcessorAudio, BlockSizeDoesNotChangeTheOutput) {
    const int total = 3000;
    std::vector<float> in = noise(total, 7);
    Processor whole, pieces;
    whole.prepare();
    pieces.prepare();

    ParamChanges start;
    start.add({{0, 0.9}});
    std::vector<float> expected = run(whole, in, &start);

    std::vector<float> got;
    const int sizes[] = {1, 7, 64, 1, 300, 13, 512};
    ParamChanges first;
    first.add({{0, 0.9}});
    for (int pos = 0, k = 0; pos < total; k++) {
        int n = std::min(sizes[k % 7], total - pos);
        std::vector<float> part(in.begin() + pos, in.begin() + pos + n);
        std::vector<float> out = run(pieces, part, pos == 0 ? &first : nullptr);
        got.insert(got.end(), out.begin(), out.end());
        pos += n;
    }
    EXPECT_EQ(got, expected);
}

// setActive(false) keeps processing on and the filter memory as it was.
TEST(ProcessorAudio, DeactivationKeepsTheFilterMemory) {
    Processor p, twin;
    p.prepare();
    twin.prepare();
    std::vector<float> impulse(64, 0.0f), silence(64, 0.0f);
    impulse[0] = 1.0f;
    run(p, impulse);
    run(twin, impulse);
    ASSERT_EQ(p.component->vtbl->setActive(p.component, 0), kResultOk);
    std::vector<float> tail = run(p, silence);
    EXPECT_EQ(tail, run(twin, silence));
    EXPECT_NE(tail[0], 0.0f);
}

// Activation starts again from silent memory.
TEST(ProcessorAudio, ActivationClearsTheFilterMemory) {
    Processor p;
    p.prepare();
    std::vector<float> impulse(64, 0.0f), silence(64, 0.0f);
    impulse[0] = 1.0f;
    run(p, impulse);
    p.component->vtbl->setActive(p.component, 0);
    p.component->vtbl->setActive(p.component, 1);
    EXPECT_TRUE(allZeroBits(run(p, silence).data(), 64));
}

// Underflow is detected before rounding on AArch64 and after it on x86-64.
// With flushing on, a product whose exact value lies within half an ulp below
// the smallest normal, 2^-126, therefore becomes 2^-126 on x86-64 and 0 on
// AArch64. In this filter only two products of the recursion can land there,
// rcp_cutoff * X and feedback_coeff * X (input_coeff is above 1, and the
// coefficient math stays far above 2^-126), and only while the signal itself
// is near 2^-126: the last samples of a decaying tail. At 20 Hz and 48 kHz,
// the input 0x00802ae7 right after silence gives X = 0x1.400004p-122 and
// rcp_cutoff * X = 0x1.ffffff66665p-127: x86-64 subtracts 2^-126 from the
// input and flushes the difference, AArch64 subtracts nothing. What a host
// sees differs only at that level (every sample stays below 2^-120), and
// the next block of signal leaves no trace of it.
TEST(ProcessorAudio, UnderflowAtTheSmallestNormalStaysBelowTheSignal) {
    Processor tiny, silent;
    for (Processor* p : {&tiny, &silent}) {
        p->prepare(48000.0);
        ASSERT_EQ(p->setState(20.0f), kResultOk);
        run(*p, std::vector<float>(4096, 0.0f));  // the glide to 20 Hz ends; the memory stays zero
    }
    std::vector<float> in(2048, 0.0f);
    uint32_t bits = 0x00802ae7u;
    std::memcpy(&in[0], &bits, 4);
    std::vector<float> tail = run(tiny, in);
    std::vector<float> zeros = run(silent, std::vector<float>(in.size(), 0.0f));

    // x86-64: the product rounds to 2^-126, input minus 2^-126 is flushed,
    // and what is left of X flushes on the next sample. AArch64: the product
    // is tiny before rounding, so the input passes once; the next sample's
    // product is the same one again.
    const uint32_t expectedFirst = underflowBeforeRounding ? 0x00802ae7u : 0;
    const int expectedNonZero = underflowBeforeRounding ? 1 : 0;
    uint32_t first;
    std::memcpy(&first, &tail[0], 4);
    EXPECT_EQ(first, expectedFirst);
    int nonZero = 0;
    for (size_t i = 0; i < tail.size(); i++) {
        ASSERT_LT(std::fabs(tail[i]), 0x1p-120f) << "at " << i;
        nonZero += tail[i] != 0.0f;
    }
    EXPECT_EQ(nonZero, expectedNonZero);
    EXPECT_TRUE(allZeroBits(zeros.data(), (int)zeros.size()));

    const std::vector<float> signal = noise(512, 9);
    const std::vector<float> after = run(tiny, signal), reference = run(silent, signal);
    EXPECT_EQ(std::memcmp(after.data(), reference.data(), after.size() * 4), 0) << "the tail left a trace in the signal";
}
