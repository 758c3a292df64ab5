// Host-side doubles for driving the plug-in's objects: parameter changes with
// value queues, a component handler and a host context that count what the
// plug-in does to them, a mono block, and the loaded bundle with small
// helpers that create and prepare objects. The memory IBStream, which can
// misbehave, is the one vst3host uses too (tools/hostkit/memory_stream.h).
//
// None of the doubles allocates while the plug-in calls it, so they can be
// used inside process by the real-time tests.
#pragma once

#include <stdint.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "memory_stream.h"
#include "non_copyable.h"
#include "vst3/vst3_abi.h"

namespace hv_test {

// The cutoff's ID, as the controller's ParameterInfo names it.
constexpr vst3::ParamID cutoffId = 0x6a566fcd;

// ------------------------------------------------------ parameter changes

struct ParamQueue : vst3::IParamValueQueue {
    ParamQueue(vst3::ParamID id, std::vector<std::pair<int32_t, double>> points);
    vst3::ParamID id;
    std::vector<std::pair<int32_t, double>> points;  // (sample offset, normalized value)
    int32_t failPoint = -1;  // getPoint of this index reports kResultFalse
};

struct ParamChanges : vst3::IParameterChanges {
    ParamChanges();
    // Adds a queue for the cutoff's ID (or another one); returns it.
    ParamQueue& add(std::vector<std::pair<int32_t, double>> points, vst3::ParamID id = cutoffId);
    // Adds a slot whose getParameterData returns null.
    void addNull();

    std::deque<ParamQueue> queues;
    std::vector<int32_t> nullAt;  // indices whose getParameterData returns null
    int32_t countOverride = INT32_MIN;  // when set, getParameterCount reports this
    vst3::IParameterChanges* changes() { return this; }
};

// ------------------------------------------------- handler and host context

struct CountingHandler : vst3::IComponentHandler {
    CountingHandler();
    int addRefs = 0, releases = 0, calls = 0;  // calls: any IComponentHandler method
    int held() const { return addRefs - releases; }
};

struct HostContext : vst3::IHostApplication {
    HostContext();
    int addRefs = 0, releases = 0, queries = 0;
    vst3::FUnknown* unknown() { return (vst3::FUnknown*)this; }
};

// ---------------------------------------------------------------- mono block

// One mono input bus and one mono output bus over owned buffers, with a
// guard region after numSamples that the plug-in must not touch.
struct MonoBlock {
    static constexpr int guard = 16;
    static constexpr float untouched = 7.0f;

    explicit MonoBlock(int numSamples);
    std::vector<float> in, out;
    float* inPtr;
    float* outPtr;
    vst3::AudioBusBuffers inBus{}, outBus{};
    vst3::ProcessData data{};

    // Points the ProcessData at this block's buses; returns it.
    vst3::ProcessData* prepare(vst3::IParameterChanges* changes = nullptr);
    void fillOut(float value);
};

// ---------------------------------------------------------- the bundle

// The two class IDs as a host knows them.
constexpr vst3::Uid pluginCid = vst3::makeUid(0xDE20F953, 0x414D4BAF, 0x91DA7DD1, 0xEBD7133A);
constexpr vst3::Uid controllerCid = vst3::makeUid(0x96B8F8F3, 0x330448E8, 0x8613FF6C, 0xEE637C5B);
inline const char* fid(const vst3::Uid& uid) { return (const char*)uid.bytes; }
inline const vst3::int8* iidOf(const vst3::Uid& uid) { return (const vst3::int8*)uid.bytes; }

// Asks `face` for `iid` and checks the answer: kResultOk with `expected` (a
// reference the caller now holds) or, when `expected` is null, kNoInterface
// with the out pointer cleared.
void expectQueryAnswer(vst3::FUnknown* face, const vst3::Uid& iid, void* expected);

// The bundle under test: $HV_BUNDLE, else the one this build produced; and
// its module file for this platform.
std::string bundleUnderTest();
std::string moduleFileUnderTest();

// The bundle under test, loaded and entered once per test binary. Fails the
// current test (and returns null) when it cannot be loaded.
vst3::IPluginFactory3* loadedFactory();

// A processor created through the factory (the loaded bundle's, or another
// one such as a fuzz target's linked-in module) with its IComponent and
// IAudioProcessor faces; both references are given back on destruction.
struct Processor : NonCopyable {
    explicit Processor(vst3::IPluginFactory3* factory = loadedFactory());
    ~Processor();

    vst3::IComponent* component = nullptr;
    vst3::IAudioProcessor* audio = nullptr;
    HostContext context;

    vst3::tresult initialize() { return component->vtbl->initialize(component, context.unknown()); }
    vst3::tresult terminate() { return component->vtbl->terminate(component); }
    // initialize, both buses on, setupProcessing(rate, maxBlock), setActive(true).
    void prepare(double sampleRate = 48000.0, vst3::int32 maxBlock = 4096);
    vst3::tresult process(vst3::ProcessData* data) { return audio->vtbl->process(audio, data); }
    vst3::tresult setState(float hz);
    vst3::tresult setStateBytes(std::vector<uint8_t> bytes);
    std::vector<uint8_t> stateBytes();  // getState's bytes; empty if it failed
    float stateHz();                    // getState as a float (NaN if it failed)
};

// A controller created through the factory with its IEditController face.
struct Controller : NonCopyable {
    explicit Controller(vst3::IPluginFactory3* factory = loadedFactory());
    ~Controller();

    vst3::IEditController* edit = nullptr;
    HostContext context;
    vst3::tresult initialize() { return edit->vtbl->initialize(edit, context.unknown()); }
    vst3::tresult terminate() { return edit->vtbl->terminate(edit); }
};

std::vector<uint8_t> floatBytes(float value);
// True when every sample is +0.0 (all bits zero).
bool allZeroBits(const float* samples, size_t n);
std::string utf8(const vst3::TChar* text);
std::u16string utf16(const char* text);

// Normalized value whose mapping the plug-in turns into the cutoff it stores.
double normalizedFor(double hz);
// The cutoff (float) the processor stores for a host's normalized value.
float storedCutoff(double normalized);

// A repeatable noise signal in [-1, 1), the same for a given seed.
std::vector<float> noise(int n, uint32_t seed);

}  // namespace hv_test
