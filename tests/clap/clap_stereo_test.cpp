// The stereo plug-in of the CLAP module as a host sees it: one stereo main
// port each way, and each channel the mono plug-in's bits for that channel's
// signal, whatever the cutoff does (held, changed between blocks, changed
// at any sample, a preset). The host mistakes every format shares run
// through it as a face of its own (tests/faces).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "clap_host.h"
#include "host_doubles.h"
#include "plugin/factory_presets.h"
#include "vst3_render.h"

using namespace hv_test;

namespace {

// The stereo render of the table's signal, each channel held to the mono
// plug-in's render of its own.
std::vector<float> stereoHeldToMono(double rate, const std::vector<float>& in, int block,
                                    float (*cutoffAt)(int, const void*), const void* context) {
    return hv_test::stereoHeldToMono(clapRenderStereo, clapRender, rate, in, block, cutoffAt, context);
}

}  // namespace

// The five cutoffs and a cutoff that changes every three blocks, three
// rates, five block sizes (the table every format is held to): the left
// channel the VST 3 module's bits, each channel the mono plug-in's.
TEST(ClapStereo, EachChannelIsTheMonoPluginsBitsForEachCutoffRateAndBlock) {
    EXPECT_EQ(expectSameBitsAsVst3(stereoHeldToMono), 90);
}

// Automation at any sample inside the blocks, both channels gliding from
// the one cutoff: each channel as the mono plug-in plays it with the same
// events.
TEST(ClapStereo, ChangesAtAnySampleGlideBothChannelsAsTheMonoPlugin) {
    const std::vector<float> left = noise(9000, 41), right = noise(9000, 42);
    const int block = 700;
    std::vector<std::vector<TimedValue>> events(13);
    events[0] = {{0, 200.0}, {350, 8000.0}};
    events[2] = {{1, 20.0}, {699, 20000.0}};
    events[5] = {{123, 640.0}};
    events[9] = {{0, 5000.0}, {5, 80.0}, {400, 12000.0}};
    std::vector<float> outLeft, outRight;
    clapRenderStereoEvents(48000.0, left, right, block, 1000.0f, events, outLeft, outRight);
    EXPECT_TRUE(allFinite(outLeft) && allFinite(outRight));
    EXPECT_EQ(differing(outLeft, clapRenderEvents(48000.0, left, block, 1000.0f, events)), 0u);
    EXPECT_EQ(differing(outRight, clapRenderEvents(48000.0, right, block, 1000.0f, events)), 0u);
}

// Each factory preset, loaded by its key through preset-load on a stereo
// instance, plays each channel as the mono plug-in with the same preset.
TEST(ClapStereo, EachPresetPlaysEachChannelAsTheMonoPluginWithThatPreset) {
    const std::vector<float> left = noise(4096, 43), right = noise(4096, 44);
    for (const factoryPreset& preset : factoryPresets) {
        ClapInstance stereo(clapFactory(), clapStereoId), mono;
        for (ClapInstance* instance : {&stereo, &mono}) {
            ASSERT_TRUE(instance->init());
            ASSERT_TRUE(instance->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, preset.key)) << preset.key;
            ASSERT_TRUE(instance->activate(48000.0));
        }
        std::vector<float> outLeft(left.size()), outRight(right.size()), monoLeft(left.size()), monoRight(right.size());
        stereo.onAudioThread([&] {
            ASSERT_TRUE(stereo.startProcessing());
            for (size_t at = 0; at < left.size(); at += 512)
                EXPECT_EQ(stereo.processStereo(left.data() + at, right.data() + at, outLeft.data() + at,
                                               outRight.data() + at, 512),
                          CLAP_PROCESS_CONTINUE);
            stereo.stopProcessing();
        });
        // The mono instance plays the left channel, then (reset, settled on
        // the preset again) the right.
        mono.onAudioThread([&] {
            ASSERT_TRUE(mono.startProcessing());
            for (size_t at = 0; at < left.size(); at += 512)
                EXPECT_EQ(mono.process(left.data() + at, monoLeft.data() + at, 512), CLAP_PROCESS_CONTINUE);
            mono.reset();
            for (size_t at = 0; at < right.size(); at += 512)
                EXPECT_EQ(mono.process(right.data() + at, monoRight.data() + at, 512), CLAP_PROCESS_CONTINUE);
            mono.stopProcessing();
        });
        EXPECT_EQ(differing(outLeft, monoLeft), 0u) << preset.name << ", left";
        EXPECT_EQ(differing(outRight, monoRight), 0u) << preset.name << ", right";
        EXPECT_NE(differing(outLeft, left), 0u) << preset.name << ": filtered";
    }
}

// A host that gives the stereo plug-in one channel each way, or a null
// right channel: the left is filtered as the mono plug-in filters it, and a
// right output without its input is silenced; in place works per channel.
TEST(ClapStereo, OneChannelOrANullRightChannelLeavesTheLeftAsMono) {
    const std::vector<float> in = noise(2048, 45);
    float cutoff = 3000.0f;
    const std::vector<float> reference = clapRender(48000.0, in, 512, constantCutoff, &cutoff);
    for (int mistake = 0; mistake < 3; mistake++) {
        ClapInstance instance(clapFactory(), clapStereoId);
        ASSERT_TRUE(instance.init());
        ASSERT_TRUE(instance.load(stateBytesOf(cutoff)));
        ASSERT_TRUE(instance.activate(48000.0));
        std::vector<float> left = in, right(in.size(), 7.0f);
        instance.onAudioThread([&] {
            ASSERT_TRUE(instance.startProcessing());
            for (size_t at = 0; at < in.size(); at += 512) {
                float* l = left.data() + at;
                if (mistake == 0) {
                    EXPECT_EQ(instance.process(l, l, 512), CLAP_PROCESS_CONTINUE);  // one channel, in place
                } else if (mistake == 1) {
                    EXPECT_EQ(instance.processStereo(l, nullptr, l, right.data() + at, 512), CLAP_PROCESS_CONTINUE);
                } else {
                    EXPECT_EQ(instance.processStereo(l, l, l, nullptr, 512), CLAP_PROCESS_CONTINUE);
                }
            }
            instance.stopProcessing();
        });
        EXPECT_EQ(differing(left, reference), 0u) << "mistake " << mistake;
        if (mistake == 1) EXPECT_TRUE(allZeroBits(right.data(), right.size())) << "the right output, silenced";
    }
}

// A host whose output channels lie on the other channel's input buffers
// (crossed), or on their own (in place): each channel still plays the mono
// plug-in's bits for its input, the cutoff changing inside the blocks.
TEST(ClapStereo, CrossedOrInPlaceBuffersPlayTheMonoBits) {
    const int frames = 2048, block = 512;
    const std::vector<float> left = noise(frames, 50), right = noise(frames, 51);
    std::vector<std::vector<TimedValue>> events(4);
    events[1] = {{100, 250.0}};
    events[2] = {{7, 12000.0}};
    const std::vector<float> monoLeft = clapRenderEvents(48000.0, left, block, 1000.0f, events);
    const std::vector<float> monoRight = clapRenderEvents(48000.0, right, block, 1000.0f, events);
    for (bool crossed : {true, false}) {
        ClapInstance instance(clapFactory(), clapStereoId);
        ASSERT_TRUE(instance.init());
        ASSERT_TRUE(instance.load(stateBytesOf(1000.0f)));
        ASSERT_TRUE(instance.activate(48000.0));
        std::vector<float> a = left, b = right;
        std::vector<EventList> lists(events.size());
        for (size_t k = 0; k < events.size(); k++)
            for (const TimedValue& e : events[k]) lists[k].value(e.time, e.value);
        instance.onAudioThread([&] {
            ASSERT_TRUE(instance.startProcessing());
            for (int at = 0, k = 0; at < frames; at += block, k++) {
                float* l = a.data() + at;
                float* r = b.data() + at;
                EXPECT_EQ(instance.processStereo(l, r, crossed ? r : l, crossed ? l : r, (uint32_t)block, &lists[(size_t)k]),
                          CLAP_PROCESS_CONTINUE);
            }
            instance.stopProcessing();
        });
        EXPECT_EQ(differing(crossed ? b : a, monoLeft), 0u) << (crossed ? "crossed" : "in place") << ", left";
        EXPECT_EQ(differing(crossed ? a : b, monoRight), 0u) << (crossed ? "crossed" : "in place") << ", right";
    }
}
