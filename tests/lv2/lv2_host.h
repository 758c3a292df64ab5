// A small LV2 host for the tests: the built LV2 module loaded as every host
// of the project loads it (tools/hostkit's Lv2Module: the library, then
// lv2_descriptor) and instances driven through the descriptor's entries
// (hostkit's Lv2Handle), with helpers that run a signal in blocks. None of
// the helpers allocates between connect and run, so the real-time tests can
// count what run does.
#pragma once

#include <lv2/core/lv2.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "lv2_hosting.h"

namespace hv_test {

// The LV2 module under test: $HV_LV2_BUNDLE/hv_example_fx_lp1.so, else the
// one this build produced.
std::string lv2ModuleUnderTest();

// The module, loaded once per test binary; lv2_descriptor as it exports it.
// Fails the current test (and returns null) when it cannot be loaded.
LV2_Descriptor_Function lv2DescriptorFunction();
// The mono plug-in (index 0), or the stereo one (index 1).
const LV2_Descriptor* lv2Descriptor(uint32_t index = 0);
const LV2_Descriptor* lv2StereoDescriptor();

// The ports: the stereo plug-in's first three are the mono one's, its left
// channel and the control.
enum : uint32_t { lv2In = 0, lv2Out = 1, lv2Cutoff = 2, lv2InRight = 3, lv2OutRight = 4 };
constexpr uint32_t lv2MonoPorts = 3, lv2StereoPorts = 5;

// One instance with its control value; the audio ports are connected by
// the caller or by run().
// The destructor deactivates (whether or not the test activated) and
// cleans up.
struct Lv2Instance : Lv2Handle {
    explicit Lv2Instance(double rate, const LV2_Descriptor* descriptor = lv2Descriptor());
    ~Lv2Instance();

    float cutoff = 1000.0f;
    // The stereo plug-in: run feeds its right channel a copy of the left's
    // input and holds its output to the same bits as the left's.
    bool stereo = false;
    std::vector<float> rightIn, rightOut;  // grown by run, only for a longer block than before

    void runRaw(uint32_t n) { Lv2Handle::run(n); }
    // The number of ports of the plug-in (3 mono, 5 stereo).
    uint32_t portCount() const { return stereo ? lv2StereoPorts : lv2MonoPorts; }
    // Connects the cutoff to `cutoff` and the audio ports, then runs.
    void run(const float* in, float* out, uint32_t n);
    // Connects the right channel's ports (stereo) to rightIn and rightOut,
    // grown to n samples.
    void connectRight(uint32_t n);
};

// The whole signal through a fresh, activated instance in blocks of `block`
// samples; cutoffAt(b) is the control at the start of block b.
std::vector<float> lv2Render(double rate, const std::vector<float>& in, int block,
                             float (*cutoffAt)(int block, const void* context), const void* context,
                             const LV2_Descriptor* descriptor = lv2Descriptor());

// Each channel's signal through the stereo plug-in (a fresh, activated
// instance, blocks as lv2Render's); left and right may differ.
void lv2RenderStereo(double rate, const std::vector<float>& left, const std::vector<float>& right, int block,
                     float (*cutoffAt)(int block, const void* context), const void* context,
                     std::vector<float>& outLeft, std::vector<float>& outRight);

}  // namespace hv_test
