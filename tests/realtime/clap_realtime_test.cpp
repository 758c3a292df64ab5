// Real-time safety of the loaded CLAP module: process makes no heap call at
// a steady cutoff, with value events at any sample, with events of every
// other kind and bad values, after a state load and after reset; flush
// while active makes none either. create_plugin allocates the instance's
// one block and destroy frees it.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "alloc_counter.h"
#include "clap_host.h"
#include "host_doubles.h"

using namespace hv_test;

TEST(RealtimeClap, ProcessAndFlushMakeNoHeapCall) {
    ClapInstance instance;
    ASSERT_TRUE(instance.init());
    ASSERT_TRUE(instance.activate(48000.0));
    std::vector<float> in = noise(4096, 41), out(in.size());
    const double values[] = {1000.0, 200.0, 12000.0, std::numeric_limits<double>::quiet_NaN(), -1.0, 1e9,
                             std::numeric_limits<double>::infinity(), 20.0, 20000.0, 640.0};
    // The lists are filled before the audio thread runs.
    std::vector<EventList> lists(10);
    for (int b = 0; b < 10; b++) {
        for (int e = 0; e < 8; e++) lists[b].value((uint32_t)(e * 61 + b) % 600, values[(b + e) % 10]);
        lists[b].value(10, 5000.0, cutoffId + 1);
        lists[b].value(20, 5000.0, cutoffId, 3);
        clap_event_note_t note{};
        note.header = {(uint32_t)sizeof note, 30, 0, CLAP_EVENT_NOTE_ON, 0};
        lists[b].add(&note, sizeof note);
    }
    long calls = 0;
    instance.onAudioThread([&] {
        ASSERT_TRUE(instance.startProcessing());
        for (int round = 0; round < 50; round++) {
            for (const EventList& list : lists) {
                alloc_counter::arm();
                instance.process(in.data(), out.data(), 512, &list);
                instance.process(in.data(), out.data(), 0, &list);
                calls += alloc_counter::disarm();
            }
        }
        alloc_counter::arm();
        instance.reset();
        instance.process(in.data(), in.data(), (uint32_t)in.size());
        instance.flush(lists[3]);
        calls += alloc_counter::disarm();
        instance.stopProcessing();
    });
    ASSERT_TRUE(instance.load(stateBytesOf(300.0f)));
    instance.onAudioThread([&] {
        ASSERT_TRUE(instance.startProcessing());
        alloc_counter::arm();
        instance.process(in.data(), out.data(), 512, &lists[0]);
        calls += alloc_counter::disarm();
        instance.stopProcessing();
    });
    EXPECT_EQ(calls, 0);
}

TEST(RealtimeClap, CreateAndDestroyAreOneHeapCallEach) {
    const clap_plugin_factory_t* factory = clapFactory();
    ASSERT_NE(factory, nullptr);
    ClapHost host;
    alloc_counter::arm();
    const clap_plugin_t* plugin = factory->create_plugin(factory, &host.host, clapId);
    EXPECT_EQ(alloc_counter::disarm(), 1);
    ASSERT_NE(plugin, nullptr);
    alloc_counter::arm();
    EXPECT_TRUE(plugin->init(plugin));
    EXPECT_TRUE(plugin->activate(plugin, 48000.0, 1, 4096));
    plugin->deactivate(plugin);
    EXPECT_EQ(alloc_counter::disarm(), 0) << "init and activate size nothing";
    alloc_counter::arm();
    plugin->destroy(plugin);
    EXPECT_EQ(alloc_counter::disarm(), 1);
}
