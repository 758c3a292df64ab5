/*
 * Finds the LV2 module, opens it once and plays signals through its plug-ins block by block. The
 * descriptor an index yields goes to an instance, which the render helpers activate, then connect
 * and run for each block; its destructor deactivates it. Problems are reported as non-fatal test
 * failures, so callers still get a null pointer or zeroed output back and must cope with it.
 */
#include "lv2_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hv_test {

std::string lv2ModuleUnderTest() {
    const char* bundle = std::getenv("HV_LV2_BUNDLE");
    return std::string(bundle && *bundle ? bundle : HV_DEFAULT_LV2_BUNDLE) + "/hv_example_fx_lp1.so";
}

LV2_Descriptor_Function lv2DescriptorFunction() {
    // Loaded for the life of the test binary, as a host keeps a scanned module.
    static std::string error;
    // The lambda runs once, so a failed open is not retried: error keeps its text and every later
    // call fails its own test with it.
    static Lv2Module* module = [] {
        Lv2Module* m = new Lv2Module;
        m->open(lv2ModuleUnderTest(), error);
        return m;
    }();
    if (!module->isOpen()) ADD_FAILURE() << error;
    return module->entry;
}

const LV2_Descriptor* lv2Descriptor(uint32_t index) {
    LV2_Descriptor_Function entry = lv2DescriptorFunction();
    return entry ? entry(index) : nullptr;
}

const LV2_Descriptor* lv2StereoDescriptor() { return lv2Descriptor(1); }

Lv2Instance::Lv2Instance(double rate, const LV2_Descriptor* d) {
    descriptor = d;
    // Compares pointers, which works because the entry returns the same descriptor for an index
    // each time; the null check keeps a failed lookup from matching another.
    stereo = d && d == lv2StereoDescriptor();
    if (descriptor) instantiate(descriptor, rate, "/nonexistent/", nullptr);
}

void Lv2Instance::connectRight(uint32_t n) {
    if (!stereo) return;
    // At least one sample: an empty run gets buffers too.
    if (rightIn.size() < n || rightIn.empty()) rightIn.resize(std::max(n, 1u)), rightOut.resize(std::max(n, 1u));
    // Connected anew on every call, since a resize may have moved the samples.
    connect(lv2InRight, rightIn.data());
    connect(lv2OutRight, rightOut.data());
}

Lv2Instance::~Lv2Instance() {
    if (handle) deactivate();
}

void Lv2Instance::run(const float* in, float* out, uint32_t n) {
    connect(lv2Cutoff, &cutoff);
    connect(lv2In, (void*)in);
    connect(lv2Out, out);
    if (stereo) {
        connectRight(n);
        // Copied before the run, because in and out may be one buffer that the run overwrites.
        std::copy(in, in + n, rightIn.begin());
    }
    runRaw(n);
    // Compares bits, not values, so identical NaNs pass while 0.0 and -0.0 differ.
    if (stereo && n > 0 && std::memcmp(out, rightOut.data(), n * sizeof(float)) != 0)
        ADD_FAILURE() << "the right channel's bits differ from the left's for the same input";
}

std::vector<float> lv2Render(double rate, const std::vector<float>& in, int block,
                             float (*cutoffAt)(int block, const void* context), const void* context,
                             const LV2_Descriptor* descriptor) {
    std::vector<float> out(in.size());
    Lv2Instance instance(rate, descriptor);
    if (!instance.handle) {
        ADD_FAILURE() << "instantiate refused " << rate;
        return out;
    }
    // Block 0 is asked for here and again in the loop, so cutoffAt must depend only on its
    // arguments.
    instance.cutoff = cutoffAt(0, context);
    instance.activate();
    for (size_t at = 0, b = 0; at < in.size(); at += (size_t)block, b++) {
        // The last block may be short: 1000 samples in blocks of 480 run as 480, 480 and 40. A
        // block of 0 would never end the loop.
        const size_t n = std::min((size_t)block, in.size() - at);
        instance.cutoff = cutoffAt((int)b, context);
        instance.run(in.data() + at, out.data() + at, (uint32_t)n);
    }
    return out;
}

void lv2RenderStereo(double rate, const std::vector<float>& left, const std::vector<float>& right, int block,
                     float (*cutoffAt)(int block, const void* context), const void* context,
                     std::vector<float>& outLeft, std::vector<float>& outRight) {
    // Zeroed before the inputs are read, so the outputs must be different vectors from left and
    // right.
    outLeft.assign(left.size(), 0.0f);
    outRight.assign(right.size(), 0.0f);
    Lv2Instance instance(rate, lv2StereoDescriptor());
    if (!instance.handle || left.size() != right.size()) {
        ADD_FAILURE() << "instantiate refused " << rate << ", or the channels' lengths differ";
        return;
    }
    instance.cutoff = cutoffAt(0, context);
    instance.activate();
    for (size_t at = 0, b = 0; at < left.size(); at += (size_t)block, b++) {
        const size_t n = std::min((size_t)block, left.size() - at);
        instance.cutoff = cutoffAt((int)b, context);
        instance.connect(lv2Cutoff, &instance.cutoff);
        instance.connect(lv2In, (void*)(left.data() + at));
        instance.connect(lv2Out, outLeft.data() + at);
        instance.connect(lv2InRight, (void*)(right.data() + at));
        instance.connect(lv2OutRight, outRight.data() + at);
        // Bypasses run(), which would replace the right input with a copy of the left.
        instance.runRaw((uint32_t)n);
    }
}

}  // namespace hv_test
