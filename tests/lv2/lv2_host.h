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
const LV2_Descriptor* lv2Descriptor();

enum : uint32_t { lv2In = 0, lv2Out = 1, lv2Cutoff = 2 };

// One instance with its control value; the audio ports are connected by
// the caller or by run().
// The destructor deactivates (whether or not the test activated) and
// cleans up.
struct Lv2Instance : Lv2Handle {
    explicit Lv2Instance(double rate, const LV2_Descriptor* descriptor = lv2Descriptor());
    ~Lv2Instance();

    float cutoff = 1000.0f;

    void runRaw(uint32_t n) { Lv2Handle::run(n); }
    // Connects the cutoff to `cutoff` and both audio ports, then runs.
    void run(const float* in, float* out, uint32_t n);
};

// The whole signal through a fresh, activated instance in blocks of `block`
// samples; cutoffAt(b) is the control at the start of block b.
std::vector<float> lv2Render(double rate, const std::vector<float>& in, int block,
                             float (*cutoffAt)(int block, const void* context), const void* context);

}  // namespace hv_test
