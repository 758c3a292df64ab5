// White-box: the processor's own fields after setupProcessing, activation and
// creation. These cases create the processor through the module's objects
// linked into this binary (not the loaded bundle), so that its fields are in
// reach.
#include <gtest/gtest.h>

#include <cstring>

#include "linked_processor.h"

using namespace vst3;
using namespace hv_test;

namespace {

// An initialized processor and its fields.
class ProcessorFields : public LinkedProcessorTest {};

}  // namespace

TEST_F(ProcessorFields, SampleRateIsStoredInSinglePrecision) {
    IAudioProcessor* audio = (IAudioProcessor*)&plugin->vtblIAudioProcessor;
    ProcessSetup setup{kRealtime, kSample32, 512, 44100.0};
    audio->vtbl->setupProcessing(audio, &setup);
    EXPECT_EQ(plugin->sampleRate, 44100.0f);
    setup.sampleRate = 48000.123;
    audio->vtbl->setupProcessing(audio, &setup);
    EXPECT_EQ(plugin->sampleRate, 48000.121f);
}

TEST_F(ProcessorFields, ActivationFollowsBothBusFlags) {
    IAudioProcessor* audio = (IAudioProcessor*)&plugin->vtblIAudioProcessor;
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    audio->vtbl->setupProcessing(audio, &setup);
    component->vtbl->activateBus(component, kAudio, kInput, 0, 1);
    component->vtbl->setActive(component, 1);
    EXPECT_EQ(plugin->active, 0);
    component->vtbl->activateBus(component, kAudio, kOutput, 0, 2);  // any non-zero TBool
    EXPECT_EQ(plugin->outputBusActive, 2);
    component->vtbl->setActive(component, 1);
    EXPECT_EQ(plugin->active, 1);
    component->vtbl->setActive(component, 0);
    EXPECT_EQ(plugin->active, 1);
}

// An inactive block does not touch the engine at all.
TEST_F(ProcessorFields, InactiveBlockLeavesTheEngineBytes) {
    IAudioProcessor* audio = (IAudioProcessor*)&plugin->vtblIAudioProcessor;
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    audio->vtbl->setupProcessing(audio, &setup);
    component->vtbl->setActive(component, 1);
    ASSERT_EQ(plugin->active, 0);
    effectEngine before;
    std::memcpy(&before, &plugin->instance.engine, sizeof before);
    MonoBlock block(64);
    block.in[3] = 1.0f;
    audio->vtbl->process(audio, block.prepare());
    EXPECT_EQ(std::memcmp(&before, &plugin->instance.engine, sizeof before), 0);
}

// A new object is cleared: a host calling process first finds no pointers,
// processing switched off and a free lock.
TEST(ProcessorCreation, NewObjectIsCleared) {
    void* obj = nullptr;
    ASSERT_EQ(factoryCreateInstance(nullptr, (FIDString)dataPluginCID.bytes, (FIDString)IAudioProcessor_iid.bytes, &obj),
              kResultOk);
    pluginObject* plugin = pluginFromIAudioProcessor((IAudioProcessor*)obj);
    EXPECT_EQ(plugin->refCount, 1u);
    EXPECT_EQ(plugin->hostContext, nullptr);
    EXPECT_EQ(plugin->active, 0);
    EXPECT_EQ(plugin->instance.syncLock, 0);
    EXPECT_EQ(plugin->inputBuffers[0], nullptr);
    EXPECT_EQ(plugin->scratchMemory, nullptr);
    EXPECT_EQ(plugin->stateStream, nullptr);
    IAudioProcessor* audio = (IAudioProcessor*)obj;
    EXPECT_EQ(audio->vtbl->release(audio), 0u);
}
