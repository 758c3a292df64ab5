/*
 * Plays a signal through the VST 3 processor block by block and holds other formats' renders to
 * the result, bit for bit. vst3Render turns a block size and a cutoff function into a block list,
 * and vst3RenderBlocks plays that list on a processor created for the call, so no render inherits
 * another's state. The comparisons feed the same noise or input to both sides and count differing
 * samples. Mismatches are reported as test expectations, so these functions are to be called from
 * within a test.
 */
#include "vst3_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host_doubles.h"

namespace hv_test {

// The output is as long as the input: blocks past its end are dropped, the last is cut to what
// remains, and samples no block reaches stay 0. For 100 samples and two blocks of 64, the blocks
// play 64 and 36 frames.
std::vector<float> vst3RenderBlocks(double rate, const std::vector<float>& in, const std::vector<RenderBlock>& blocks) {
    std::vector<float> out(in.size());
    if (blocks.empty()) return out;
    int longest = 1;
    for (const RenderBlock& b : blocks) longest = std::max(longest, b.frames);
    Processor p;
    EXPECT_EQ(p.initialize(), vst3::kResultOk);
    p.component->vtbl->activateBus(p.component, vst3::kAudio, vst3::kInput, 0, 1);
    p.component->vtbl->activateBus(p.component, vst3::kAudio, vst3::kOutput, 0, 1);
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, longest, rate};
    p.audio->vtbl->setupProcessing(p.audio, &setup);
    // The first cutoff is restored as state before activation, so the first block needs no
    // parameter change; current then follows the last value the processor was given.
    float current = blocks[0].cutoff;
    EXPECT_EQ(p.setState(current), vst3::kResultOk);
    p.component->vtbl->setActive(p.component, 1);

    size_t at = 0;
    for (const RenderBlock& b : blocks) {
        if (at >= in.size()) break;
        const int n = (int)std::min((size_t)b.frames, in.size() - at);
        // An empty block is skipped before its cutoff is looked at, so that cutoff is not sent as
        // a change.
        if (n <= 0) continue;
        float* inPtr = (float*)in.data() + at;
        float* outPtr = out.data() + at;
        vst3::AudioBusBuffers inBus{1, 0, {&inPtr}}, outBus{1, 0, {&outPtr}};
        ParamChanges changes;
        if (!(b.cutoff == current)) {
            // The host sends a normalized double, while the cutoff is a float in Hz. Unless the
            // round trip gives exactly that float, a format that takes the plain value would be
            // compared at a different cutoff.
            const double normalized = normalizedFor(b.cutoff);
            EXPECT_EQ(storedCutoff(normalized), b.cutoff) << "the host can ask for exactly " << b.cutoff;
            changes.add({{0, normalized}});
            current = b.cutoff;
        }
        vst3::ProcessData data{};
        data.processMode = vst3::kRealtime;
        data.symbolicSampleSize = vst3::kSample32;
        data.numSamples = n;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = changes.changes();
        p.process(&data);
        at += (size_t)n;
    }
    return out;
}

// The block size must be above 0, because the loop advances by it. For 9000 samples in blocks of
// 4096, cutoffAt is asked for blocks 0, 1 and 2, and the third, listed as 4096 frames, plays 808.
std::vector<float> vst3Render(double rate, const std::vector<float>& in, int block,
                              float (*cutoffAt)(int, const void*), const void* context) {
    std::vector<RenderBlock> blocks;
    for (size_t at = 0, b = 0; at < in.size(); at += (size_t)block, b++)
        blocks.push_back({block, cutoffAt((int)b, context)});
    return vst3RenderBlocks(rate, in, blocks);
}

// The context must point to a float that outlives the render.
float constantCutoff(int, const void* context) { return *(const float*)context; }

// Compares bits, not values: 0.0 and -0.0 differ, and NaNs with the same bits match. Unequal
// lengths give the longer one, which is never 0, so they cannot pass for a match.
size_t differing(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); i++) count += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    return count;
}

bool allFinite(const std::vector<float>& v) {
    for (float s : v)
        if (!std::isfinite(s)) return false;
    return true;
}

namespace {

// Blocks 0 to 2 get 1000 Hz, 3 to 5 get 200 Hz, and block 18 starts the walk again.
float changingCutoff(int block, const void*) {
    static const float walk[] = {1000.0f, 200.0f, 5000.0f, 20.0f, 20000.0f, 640.0f};
    return walk[(block / 3) % 6];  // a new cutoff every three blocks
}

}  // namespace

// Returns the number of comparisons made, 3 rates * 5 block sizes * (5 constant cutoffs + 1
// changing) = 90, so a caller can check that they ran.
int expectSameBitsAsVst3(FormatRender render) {
    const double rates[] = {44100.0, 48000.0, 96000.0};
    const float cutoffs[] = {20.0f, 200.0f, 1000.0f, 5000.0f, 20000.0f};
    const int blocks[] = {1, 32, 511, 512, 4096};
    const std::vector<float> in = noise(9000, 11);
    int compared = 0;
    for (double rate : rates) {
        for (int block : blocks) {
            for (float cutoff : cutoffs) {
                std::vector<float> theirs = render(rate, in, block, constantCutoff, &cutoff);
                std::vector<float> vst3 = vst3Render(rate, in, block, constantCutoff, &cutoff);
                EXPECT_EQ(differing(theirs, vst3), 0u) << cutoff << " Hz, " << rate << " Hz rate, blocks of " << block;
                compared++;
            }
            std::vector<float> theirs = render(rate, in, block, changingCutoff, nullptr);
            std::vector<float> vst3 = vst3Render(rate, in, block, changingCutoff, nullptr);
            EXPECT_EQ(differing(theirs, vst3), 0u) << "changing cutoff, " << rate << " Hz rate, blocks of " << block;
            // Needed beside the bit comparison, which two renders holding the same NaNs would
            // pass.
            EXPECT_TRUE(allFinite(theirs));
            compared++;
        }
    }
    return compared;
}

std::vector<float> stereoHeldToMono(StereoFormatRender stereo, FormatRender mono, double rate,
                                    const std::vector<float>& in, int block,
                                    float (*cutoffAt)(int block, const void* context), const void* context) {
    // The right channel gets the input reversed, so that swapped or mixed channels show up against
    // the mono renders; with the same signal on both sides, a swap would go unnoticed.
    const std::vector<float> right(in.rbegin(), in.rend());
    std::vector<float> outLeft, outRight;
    stereo(rate, in, right, block, cutoffAt, context, outLeft, outRight);
    EXPECT_EQ(differing(outLeft, mono(rate, in, block, cutoffAt, context)), 0u)
        << "left, " << rate << " Hz, blocks of " << block;
    EXPECT_EQ(differing(outRight, mono(rate, right, block, cutoffAt, context)), 0u)
        << "right, " << rate << " Hz, blocks of " << block;
    return outLeft;
}

}  // namespace hv_test
