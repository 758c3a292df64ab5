#include "lv2_host.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace hv_test {

std::string lv2ModuleUnderTest() {
    const char* bundle = std::getenv("HV_LV2_BUNDLE");
    return std::string(bundle && *bundle ? bundle : HV_DEFAULT_LV2_BUNDLE) + "/hv_example_fx_lp1.so";
}

LV2_Descriptor_Function lv2DescriptorFunction() {
    // Loaded for the life of the test binary, as a host keeps a scanned module.
    static std::string error;
    static Lv2Module* module = [] {
        Lv2Module* m = new Lv2Module;
        m->open(lv2ModuleUnderTest(), error);
        return m;
    }();
    if (!module->isOpen()) ADD_FAILURE() << error;
    return module->entry;
}

const LV2_Descriptor* lv2Descriptor() {
    LV2_Descriptor_Function entry = lv2DescriptorFunction();
    return entry ? entry(0) : nullptr;
}

Lv2Instance::Lv2Instance(double rate, const LV2_Descriptor* d) {
    descriptor = d;
    if (descriptor) instantiate(descriptor, rate, "/nonexistent/", nullptr);
}

Lv2Instance::~Lv2Instance() {
    if (handle) deactivate();
}

void Lv2Instance::run(const float* in, float* out, uint32_t n) {
    connect(lv2Cutoff, &cutoff);
    connect(lv2In, (void*)in);
    connect(lv2Out, out);
    runRaw(n);
}

std::vector<float> lv2Render(double rate, const std::vector<float>& in, int block,
                             float (*cutoffAt)(int block, const void* context), const void* context) {
    std::vector<float> out(in.size());
    Lv2Instance instance(rate);
    if (!instance.handle) {
        ADD_FAILURE() << "instantiate refused " << rate;
        return out;
    }
    instance.cutoff = cutoffAt(0, context);
    instance.activate();
    for (size_t at = 0, b = 0; at < in.size(); at += (size_t)block, b++) {
        const size_t n = std::min((size_t)block, in.size() - at);
        instance.cutoff = cutoffAt((int)b, context);
        instance.run(in.data() + at, out.data() + at, (uint32_t)n);
    }
    return out;
}

}  // namespace hv_test
