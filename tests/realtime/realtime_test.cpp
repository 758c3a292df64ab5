// Real-time safety of the loaded module: process makes no heap call, with or
// without parameter changes and while another thread loads and saves the
// state; and instance creation allocates exactly what it hands out.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "alloc_counter.h"
#include "host_doubles.h"

using namespace vst3;
using namespace hv_test;

namespace {

long heapCallsIn(Processor& p, ProcessData* data) {
    alloc_counter::arm();
    p.process(data);
    return alloc_counter::disarm();
}

}  // namespace

// The counter sees the module's own allocations: a getState writes from a
// heap buffer and frees it.
TEST(Realtime, CounterSeesTheModulesAllocations) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    MemoryStream state;
    state.bytes.reserve(4);  // the double's own buffer is not counted
    alloc_counter::arm();
    p.component->vtbl->getState(p.component, state.stream());
    long calls = alloc_counter::disarm();
    EXPECT_EQ(calls, 2) << "one malloc and one free";
}

// Loading a state costs no memory, whatever size the stream claims: the
// processor refuses a wrong length at once, the controller reads 4 bytes.
TEST(Realtime, StateLoadsMakeNoHeapCall) {
    Processor p;
    Controller c;
    ASSERT_EQ(p.initialize(), kResultOk);
    ASSERT_EQ(c.initialize(), kResultOk);
    for (int64_t claimed : {(int64_t)0, (int64_t)1 << 32, (int64_t)1 << 62}) {
        MemoryStream forProcessor = MemoryStream::withFloat(500.0f), forController = MemoryStream::withFloat(500.0f);
        forProcessor.sizeLie = forController.sizeLie = claimed;
        alloc_counter::arm();
        p.component->vtbl->setState(p.component, forProcessor.stream());
        c.edit->vtbl->setComponentState(c.edit, forController.stream());
        EXPECT_EQ(alloc_counter::disarm(), 0) << "a stream claiming " << claimed << " more bytes";
    }
}

TEST(Realtime, ProcessMakesNoHeapCall) {
    Processor p;
    p.prepare();
    MonoBlock block(256);
    ParamChanges changes;
    changes.add({{0, 0.2}, {100, 0.4}, {200, 0.6}});
    changes.add({{10, 0.9}});
    changes.addNull();
    ParamChanges empty;

    EXPECT_EQ(heapCallsIn(p, block.prepare()), 0) << "no changes";
    EXPECT_EQ(heapCallsIn(p, block.prepare(&empty)), 0) << "empty changes";
    EXPECT_EQ(heapCallsIn(p, block.prepare(&changes)), 0) << "with changes";
    ASSERT_EQ(p.setState(900.0f), kResultOk);
    EXPECT_EQ(heapCallsIn(p, block.prepare()), 0) << "taking over a loaded state";
    block.data.numSamples = 0;
    EXPECT_EQ(heapCallsIn(p, block.prepare(&changes)), 0) << "parameter flush";

    Processor inactive;
    ASSERT_EQ(inactive.initialize(), kResultOk);
    MonoBlock silent(64);
    EXPECT_EQ(heapCallsIn(inactive, silent.prepare(&changes)), 0) << "silence";
}

// Counting is per thread: the state thread allocates for every setState and
// getState, the audio thread must still count none.
TEST(Realtime, ProcessMakesNoHeapCallWhileTheStateIsLoadedAndSaved) {
    Processor p;
    p.prepare();
    std::atomic<bool> stop{false};
    std::atomic<long> stateOps{0};
    std::thread stateThread([&] {
        const float values[] = {300.0f, 4000.0f, 12000.0f, 50.0f};
        for (int i = 0; !stop.load(); i++) {
            MemoryStream in = MemoryStream::withFloat(values[i % 4]);
            p.component->vtbl->setState(p.component, in.stream());
            MemoryStream out;
            p.component->vtbl->getState(p.component, out.stream());
            stateOps++;
        }
    });

    MonoBlock block(64);
    ParamChanges changes;
    changes.add({{0, 0.3}, {40, 0.7}});
    long calls = 0;
    int blocks = 0;
    // Enough blocks to overlap many state operations.
    while (blocks < 20000 || stateOps.load() < 1000) {
        calls += heapCallsIn(p, block.prepare(blocks % 2 ? &changes : nullptr));
        blocks++;
        if (blocks > 5000000) break;
    }
    stop = true;
    stateThread.join();
    EXPECT_EQ(calls, 0) << "over " << blocks << " blocks and " << stateOps.load() << " state operations";
    EXPECT_GE(stateOps.load(), 1000);
}

// createInstance allocates one block per object and nothing for a refused
// request; the final release frees that block.
TEST(Realtime, InstanceCreationAllocatesWhatItHandsOut) {
    IPluginFactory3* factory = loadedFactory();
    ASSERT_NE(factory, nullptr);
    struct {
        Uid cid, iid;
        long calls;
    } cases[] = {{pluginCid, IComponent_iid, 1},         {pluginCid, IAudioProcessor_iid, 1},
                 {controllerCid, IEditController_iid, 1}, {pluginCid, IEditController_iid, 0},
                 {controllerCid, IMidiMapping_iid, 0},    {makeUid(1, 2, 3, 4), FUnknown_iid, 0}};
    for (auto& c : cases) {
        void* obj = nullptr;
        alloc_counter::arm();
        tresult r = factory->vtbl->createInstance(factory, fid(c.cid), fid(c.iid), &obj);
        long calls = alloc_counter::disarm();
        EXPECT_EQ(calls, c.calls);
        if (r != kResultOk) continue;
        FUnknown* face = (FUnknown*)obj;
        alloc_counter::arm();
        uint32 left = face->vtbl->release(face);
        EXPECT_EQ(alloc_counter::disarm(), 1) << "the final release frees the block";
        EXPECT_EQ(left, 0u);
    }
}
