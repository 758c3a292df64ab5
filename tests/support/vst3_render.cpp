#include "vst3_render.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host_doubles.h"

namespace hv_test {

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
    float current = blocks[0].cutoff;
    EXPECT_EQ(p.setState(current), vst3::kResultOk);
    p.component->vtbl->setActive(p.component, 1);

    size_t at = 0;
    for (const RenderBlock& b : blocks) {
        if (at >= in.size()) break;
        const int n = (int)std::min((size_t)b.frames, in.size() - at);
        if (n <= 0) continue;
        float* inPtr = (float*)in.data() + at;
        float* outPtr = out.data() + at;
        vst3::AudioBusBuffers inBus{1, 0, {&inPtr}}, outBus{1, 0, {&outPtr}};
        ParamChanges changes;
        if (!(b.cutoff == current)) {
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

std::vector<float> vst3Render(double rate, const std::vector<float>& in, int block,
                              float (*cutoffAt)(int, const void*), const void* context) {
    std::vector<RenderBlock> blocks;
    for (size_t at = 0, b = 0; at < in.size(); at += (size_t)block, b++)
        blocks.push_back({block, cutoffAt((int)b, context)});
    return vst3RenderBlocks(rate, in, blocks);
}

}  // namespace hv_test
