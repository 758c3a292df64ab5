// Real-time safety of the loaded LV2 module: run makes no heap call, at a
// steady cutoff, while the control changes every block and under the bad
// controls of the LV2 tests; instantiate allocates its one block and
// cleanup frees it.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "alloc_counter.h"
#include "host_doubles.h"
#include "lv2_host.h"

using namespace hv_test;

TEST(RealtimeLv2, RunMakesNoHeapCall) {
    Lv2Instance instance(48000.0);
    ASSERT_NE(instance.handle, nullptr);
    std::vector<float> in = noise(4096, 31), out(in.size());
    instance.connect(lv2Cutoff, &instance.cutoff);
    instance.connect(lv2In, in.data());
    instance.connect(lv2Out, out.data());
    instance.activate();
    const float controls[] = {1000.0f, 1000.0f, 200.0f, 12000.0f, std::numeric_limits<float>::quiet_NaN(),
                              -1.0f,   1e9f,    std::numeric_limits<float>::infinity(), 20.0f, 20000.0f};
    long calls = 0;
    for (int round = 0; round < 50; round++) {
        for (float control : controls) {
            instance.cutoff = control;
            alloc_counter::arm();
            instance.runRaw(512);
            instance.runRaw(0);
            calls += alloc_counter::disarm();
        }
    }
    instance.activate();  // the settling run after a new activation
    alloc_counter::arm();
    instance.runRaw((uint32_t)in.size());
    calls += alloc_counter::disarm();
    EXPECT_EQ(calls, 0);
}

// The counter sees the module: instantiate is one heap call, cleanup one.
TEST(RealtimeLv2, InstantiateAndCleanupAreOneHeapCallEach) {
    const LV2_Descriptor* d = lv2Descriptor();
    ASSERT_NE(d, nullptr);
    alloc_counter::arm();
    LV2_Handle handle = d->instantiate(d, 48000.0, "/nonexistent/", nullptr);
    EXPECT_EQ(alloc_counter::disarm(), 1);
    ASSERT_NE(handle, nullptr);
    alloc_counter::arm();
    d->cleanup(handle);
    EXPECT_EQ(alloc_counter::disarm(), 1);
    alloc_counter::arm();
    EXPECT_EQ(d->instantiate(d, 0.0, "/nonexistent/", nullptr), nullptr);
    EXPECT_EQ(alloc_counter::disarm(), 0) << "a refused rate costs nothing";
}
