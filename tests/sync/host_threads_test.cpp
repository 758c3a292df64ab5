// What a host may do on two threads at once to one object of the built
// module: take and drop references (its smart pointers on the main and the
// audio thread do), and save the processor's state twice at once. Driven
// through the loaded bundle's factory and interface tables; also run under
// ThreadSanitizer with the stress test (tools/test.d/40-tsan.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "host_doubles.h"

using namespace vst3;
using namespace hv_test;

namespace {

// The count an object holds, read through a face as a host can: addRef
// answers the new count, release gives it back.
uint32_t heldThrough(FUnknown* face) {
    const uint32_t count = face->vtbl->addRef(face);
    face->vtbl->release(face);
    return count - 1;
}

// Two threads, each on its own face of one object, take and drop one
// reference at a time; the object holds the host's references throughout,
// so none of the pairs may free it.
void balancedPairsOnTwoThreads(FUnknown* first, FUnknown* second) {
    const int pairs = 1000000;
    std::atomic<int> ready{0};
    auto work = [&](FUnknown* face) {
        ready.fetch_add(1);
        while (ready.load() < 2) std::this_thread::yield();
        for (int i = 0; i < pairs; i++) {
            face->vtbl->addRef(face);
            face->vtbl->release(face);
        }
    };
    std::thread a(work, first), b(work, second);
    a.join();
    b.join();
}

}  // namespace

TEST(HostThreads, BalancedReferencePairsOnTwoThreadsLeaveEachObjectsCountAsItWas) {
    struct Case {
        const char* object;
        FUnknown* first;
        FUnknown* second;
    };
    Processor processor;
    Controller controller;
    ASSERT_NE(processor.component, nullptr);
    ASSERT_NE(controller.edit, nullptr);
    void* midi = nullptr;
    ASSERT_EQ(controller.edit->vtbl->queryInterface(controller.edit, iidOf(IMidiMapping_iid), &midi), kResultOk);
    const Case cases[] = {
        {"processor", (FUnknown*)processor.component, (FUnknown*)processor.audio},
        {"controller", (FUnknown*)controller.edit, (FUnknown*)midi},
    };
    for (const Case& c : cases) {
        const uint32_t before = heldThrough(c.first);
        balancedPairsOnTwoThreads(c.first, c.second);
        EXPECT_EQ(heldThrough(c.first), before) << c.object;
        EXPECT_EQ(heldThrough(c.second), before) << c.object << ", through its second face";
    }
    ((FUnknown*)midi)->vtbl->release((FUnknown*)midi);
}

// Each getState writes its 4 bytes to the stream it was given, whatever
// another getState on another thread is doing meanwhile.
TEST(HostThreads, TwoGetStateCallsAtOnceEachWriteTheirOwnStream) {
    Processor processor;
    ASSERT_NE(processor.component, nullptr);
    processor.prepare();
    ASSERT_EQ(processor.setState(440.0f), kResultOk);
    const std::vector<uint8_t> expected = floatBytes(440.0f);
    IComponent* component = processor.component;

    const int saves = 20000;
    std::atomic<int> ready{0};
    int wrong[2] = {0, 0};
    auto save = [&](int thread) {
        ready.fetch_add(1);
        while (ready.load() < 2) std::this_thread::yield();
        for (int i = 0; i < saves; i++) {
            MemoryStream out;
            const tresult result = component->vtbl->getState(component, out.stream());
            if (result != kResultOk || out.bytes != expected) wrong[thread]++;
        }
    };
    std::thread a(save, 0), b(save, 1);
    a.join();
    b.join();
    EXPECT_EQ(wrong[0], 0) << "saves on the first thread that did not get their own 4 bytes";
    EXPECT_EQ(wrong[1], 0) << "saves on the second thread that did not get their own 4 bytes";
}
