// The VST 3 module's render of a signal, the reference the other formats'
// modules are held to: settled on the first cutoff (a state loaded before
// activation, as a song opens), then each change at the start of its block.
#pragma once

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

}  // namespace hv_test
