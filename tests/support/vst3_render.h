// The VST 3 module's render of a signal, the reference the other formats'
// modules are held to: settled on the first cutoff (a state loaded before
// activation, as a song opens), then each change at the start of its block.
#pragma once

#include <stddef.h>

#include <vector>

namespace hv_test {

// One block of a render: its length and the cutoff in force from its first
// sample. The cutoff must be one a host can ask for exactly (checked).
struct RenderBlock {
    int frames;
    float cutoff;
};

std::vector<float> vst3RenderBlocks(double rate, const std::vector<float>& in, const std::vector<RenderBlock>& blocks);

// The whole signal in blocks of `block` samples; cutoffAt(b) is the cutoff
// at the start of block b.
std::vector<float> vst3Render(double rate, const std::vector<float>& in, int block,
                              float (*cutoffAt)(int block, const void* context), const void* context);

// A cutoffAt for one cutoff all along: context points at it.
float constantCutoff(int block, const void* context);

// The samples whose bits differ (every sample, when the lengths differ).
size_t differing(const std::vector<float>& a, const std::vector<float>& b);
bool allFinite(const std::vector<float>& v);

// Another format's render in vst3Render's form.
typedef std::vector<float> (*FormatRender)(double rate, const std::vector<float>& in, int block,
                                            float (*cutoffAt)(int block, const void* context), const void* context);

// Holds render to the VST 3 module's bits on the table every format shares:
// cutoffs 20, 200, 1000, 5000 and 20000 Hz and one that changes every three
// blocks, at 44.1, 48 and 96 kHz, in blocks of 1, 32, 511, 512 and 4096
// samples. Each difference fails the test; returns the renders compared.
int expectSameBitsAsVst3(FormatRender render);

// A stereo plug-in's render in another format: each channel's signal into
// its output.
typedef void (*StereoFormatRender)(double rate, const std::vector<float>& left, const std::vector<float>& right,
                                   int block, float (*cutoffAt)(int block, const void* context), const void* context,
                                   std::vector<float>& outLeft, std::vector<float>& outRight);

// `in` on the left and `in` backwards on the right (so that the two filters
// hold different memories) through `stereo`, each channel held to `mono`'s
// render of its own signal; returns the left channel, in FormatRender's
// form, for expectSameBitsAsVst3.
std::vector<float> stereoHeldToMono(StereoFormatRender stereo, FormatRender mono, double rate,
                                    const std::vector<float>& in, int block,
                                    float (*cutoffAt)(int block, const void* context), const void* context);

}  // namespace hv_test
