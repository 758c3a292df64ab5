/*
 * Loads a CLAP module once and drives instances of it as a host would, turning calls on the wrong
 * thread or out of order into test failures. The entry yields the factory, the factory an
 * instance, and the instance goes through init, activate, start, process, stop and deactivate. The
 * flags initialized, active and processing record how far it got; the order checks and the
 * destructor both read them. The render functions at the end send a whole signal along that path
 * block by block and hand back the output samples.
 */
#include "clap_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>


namespace hv_test {

std::string clapModuleUnderTest() {
    // A variable that is set but empty counts as unset, so the default path is used.
    const char* file = std::getenv("HV_CLAP_MODULE");
    return file && *file ? file : HV_DEFAULT_CLAP_MODULE;
}

static const clap_plugin_entry_t* loadEntry() {
    // Loaded and initialized for the life of the test binary, as a host
    // keeps a scanned module.
    static ClapModule* module = new ClapModule;
    std::string error;
    if (!module->open(clapModuleUnderTest(), error)) {
        ADD_FAILURE() << "cannot load the CLAP module: " << error;
        return nullptr;
    }
    return module->entry;
}

const clap_plugin_entry_t* clapEntry() {
    // The static makes loading a single attempt: a failure is remembered as null and not retried.
    // The check below then adds a failure to every later test that asks, not just to the first.
    static const clap_plugin_entry_t* entry = loadEntry();
    if (!entry) ADD_FAILURE() << "the CLAP module is not loaded";
    return entry;
}

const clap_plugin_factory_t* clapFactory() {
    const clap_plugin_entry_t* entry = clapEntry();
    return entry ? (const clap_plugin_factory_t*)entry->get_factory(CLAP_PLUGIN_FACTORY_ID) : nullptr;
}

// ---------------------------------------------------------------- the host

ClapInstance::ClapInstance(const clap_plugin_factory_t* factory, const char* id) {
    if (!factory) return;
    // The flag is up only while create_plugin runs, and the count is checked right after, so a
    // violation is reported at creation and not first by the destructor.
    host.creating = true;
    plugin = factory->create_plugin(factory, &host.host, id);
    host.creating = false;
    EXPECT_EQ(host.violations.load(), 0) << "the plug-in called the host during create_plugin";
}

ClapInstance::~ClapInstance() {
    if (!plugin) return;
    // Unwinds in the reverse order of the start: processing ends on the audio thread before
    // deactivate runs on this one. The violations are read after destroy, so those made during
    // teardown count too.
    if (processing) onAudioThread([&] { stopProcessing(); });
    if (active) deactivate();
    plugin->destroy(plugin);
    EXPECT_EQ(host.violations.load(), 0) << "the plug-in broke a host rule";
}

void ClapInstance::expectMain(const char* call) {
    EXPECT_EQ(std::this_thread::get_id(), host.mainThread) << call << " belongs on the main thread";
}

void ClapInstance::expectAudio(const char* call) {
    EXPECT_EQ(std::this_thread::get_id(), host.audioThread.load()) << call << " belongs on the audio thread";
}

bool ClapInstance::init() {
    expectMain("init");
    // misbehave silences only the call-order checks, here and in the methods below; the thread
    // checks stay on.
    if (!misbehave) {
        EXPECT_FALSE(initialized) << "init once";
    }
    initialized = plugin->init(plugin);
    // The extension pointers are fetched only after a successful init. load, save, value, flush
    // and loadPreset use them unchecked, so they need that init first.
    if (initialized) {
        params = (const clap_plugin_params_t*)plugin->get_extension(plugin, CLAP_EXT_PARAMS);
        state = (const clap_plugin_state_t*)plugin->get_extension(plugin, CLAP_EXT_STATE);
        ports = (const clap_plugin_audio_ports_t*)plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS);
        presetLoad = clapPresetLoadOf(plugin);
    }
    return initialized;
}

bool ClapInstance::activate(double rate, uint32_t minFrames, uint32_t maxFrames) {
    expectMain("activate");
    if (!misbehave) {
        EXPECT_TRUE(initialized && !active) << "activate: initialized and inactive";
    }
    const bool ok = plugin->activate(plugin, rate, minFrames, maxFrames);
    // A refused activation leaves the flag alone, so the destructor does not deactivate an
    // instance that never became active.
    if (ok) active = true;
    return ok;
}

void ClapInstance::deactivate() {
    expectMain("deactivate");
    if (!misbehave) {
        EXPECT_TRUE(active && !processing) << "deactivate: active, not processing";
    }
    plugin->deactivate(plugin);
    // Clears processing too: after a deliberate deactivate in the middle of processing, the
    // destructor makes no late stop_processing call.
    active = processing = false;
}

bool ClapInstance::load(const std::vector<uint8_t>& bytes, uint64_t chunk) {
    expectMain("state load");
    InStream in(bytes, chunk);
    return state->load(plugin, &in.stream);
}

std::vector<uint8_t> ClapInstance::save(uint64_t chunk) {
    expectMain("state save");
    OutStream out(chunk);
    // A refused save gives an empty vector, which looks the same as a save that wrote no bytes.
    if (!state->save(plugin, &out.stream)) return {};
    return out.bytes;
}

double ClapInstance::value() {
    expectMain("get_value");
    // NaN equals no number, so a test that compares the result fails both when get_value refuses
    // and when it reports success without writing a value.
    double v = std::nan("");
    if (!params->get_value(plugin, clapCutoffId, &v)) return std::nan("");
    return v;
}

bool ClapInstance::loadPreset(uint32_t kind, const char* location, const char* key) {
    expectMain("preset-load from_location");
    return presetLoad->from_location(plugin, kind, location, key);
}

void ClapInstance::flush(const EventList& events) {
    // The right thread for flush depends on the state: the audio thread while active, the main
    // thread otherwise.
    if (active)
        expectAudio("flush while active");
    else
        expectMain("flush while inactive");
    OutputEvents out;
    params->flush(plugin, events.in(), &out.list);
}

bool ClapInstance::startProcessing() {
    expectAudio("start_processing");
    if (!misbehave) {
        EXPECT_TRUE(active && !processing) << "start_processing: active, not processing";
    }
    processing = plugin->start_processing(plugin);
    return processing;
}

void ClapInstance::stopProcessing() {
    expectAudio("stop_processing");
    if (!misbehave) {
        EXPECT_TRUE(processing) << "stop_processing: processing";
    }
    plugin->stop_processing(plugin);
    processing = false;
}

void ClapInstance::reset() {
    expectAudio("reset");
    if (!misbehave) {
        EXPECT_TRUE(active) << "reset: active";
    }
    plugin->reset(plugin);
}

clap_process_status ClapInstance::process(const float* in, float* out, uint32_t frames, const EventList* events) {
    float* inChannels[1] = {(float*)in};
    float* outChannels[1] = {out};
    // A null buffer becomes a null channel array, which processChannels presents as no port at
    // all; the channel count of 1 then goes unused.
    return processChannels(in ? inChannels : nullptr, 1, out ? outChannels : nullptr, 1, frames, events);
}

clap_process_status ClapInstance::processStereo(const float* inLeft, const float* inRight, float* outLeft,
                                                float* outRight, uint32_t frames, const EventList* events) {
    float* inChannels[2] = {(float*)inLeft, (float*)inRight};
    float* outChannels[2] = {outLeft, outRight};
    return processChannels(inChannels, 2, outChannels, 2, frames, events);
}

clap_process_status ClapInstance::processChannels(float* const* in, uint32_t inChannels, float* const* out,
                                                  uint32_t outChannels, uint32_t frames, const EventList* events) {
    expectAudio("process");
    if (!misbehave) {
        EXPECT_TRUE(processing) << "process: processing";
    }
    // Only the 32-bit pointers are filled, and the zero constant mask marks no channel as
    // constant.
    clap_audio_buffer_t inPort{(float**)in, nullptr, inChannels, 0, 0};
    clap_audio_buffer_t outPort{(float**)out, nullptr, outChannels, 0, 0};
    // Stands in when the caller passes no events, so in_events is never null. Being static, it is
    // built once and not per block.
    static const EventList none;
    OutputEvents outEvents;
    clap_process_t p{};
    // In CLAP, -1 means that no steady time is available. The transport stays null from the zero
    // initialization, which means free running.
    p.steady_time = -1;
    p.frames_count = frames;
    p.audio_inputs = in ? &inPort : nullptr;
    p.audio_outputs = out ? &outPort : nullptr;
    p.audio_inputs_count = in ? 1 : 0;
    p.audio_outputs_count = out ? 1 : 0;
    p.in_events = (events ? events : &none)->in();
    p.out_events = &outEvents.list;
    return plugin->process(plugin, &p);
}

// ---------------------------------------------------------------- renders

std::vector<uint8_t> stateBytesOf(float hz) {
    std::vector<uint8_t> bytes(sizeof hz);
    // Copies the float's bytes in the machine's own order: on a little-endian machine 1000.0f
    // gives 00 00 7A 44.
    std::memcpy(bytes.data(), &hz, sizeof hz);
    return bytes;
}

namespace {

// A fresh instance of `id`, settled on `first` by a state loaded before
// activation, and `frames` samples in blocks of `block`: play(at, n, list)
// plays each with its events.
template <typename Play>
void renderBlocks(const char* id, double rate, size_t frames, int block, float first,
                  const std::vector<std::vector<TimedValue>>& events, Play play) {
    ClapInstance instance(clapFactory(), id);
    if (!instance.plugin || !instance.init()) {
        ADD_FAILURE() << "no instance";
        return;
    }
    EXPECT_TRUE(instance.load(stateBytesOf(first)));
    if (!instance.activate(rate, 1, (uint32_t)block)) {
        ADD_FAILURE() << "activate refused " << rate;
        return;
    }
    // The lists are made before the audio thread runs: process allocates
    // nothing of the host's either.
    std::vector<EventList> lists(events.size());
    // Each event's time counts from the start of its own block, not from the start of the render.
    for (size_t b = 0; b < events.size(); b++)
        for (const TimedValue& e : events[b]) lists[b].value(e.time, e.value);
    instance.onAudioThread([&] {
        EXPECT_TRUE(instance.startProcessing());
        // block is the step and must be above zero, or the loop never ends. With 1000 frames and
        // blocks of 256, at takes 0, 256, 512 and 768, and the last block has n = 232.
        for (size_t at = 0, b = 0; at < frames; at += (size_t)block, b++) {
            const uint32_t n = (uint32_t)std::min((size_t)block, frames - at);
            // Blocks beyond the end of the event lists run without events, so events may be
            // shorter than the render.
            const EventList* list = b < lists.size() ? &lists[b] : nullptr;
            EXPECT_EQ(play(instance, at, n, list), CLAP_PROCESS_CONTINUE);
        }
        instance.stopProcessing();
    });
}

// A value event at sample 0 of each block whose cutoff differs from the last.
std::vector<std::vector<TimedValue>> eventsOf(size_t frames, int block, float (*cutoffAt)(int, const void*),
                                              const void* context) {
    std::vector<std::vector<TimedValue>> events;
    // Block 0 normally gets no event, because the caller loads the same value as the state.
    // Cutoffs 500, 500, 800 give two empty lists and then one event of 800 at sample 0.
    float current = cutoffAt(0, context);
    for (size_t at = 0, b = 0; at < frames; at += (size_t)block, b++) {
        const float wanted = cutoffAt((int)b, context);
        // Added even when it stays empty, so that index b keeps matching block b.
        events.emplace_back();
        // Written as a negated equality so that a NaN cutoff, which equals nothing, is sent in
        // every block.
        if (!(wanted == current)) events.back().push_back({0, wanted});
        current = wanted;
    }
    return events;
}

}  // namespace

std::vector<float> clapRenderEvents(double rate, const std::vector<float>& in, int block, float first,
                                    const std::vector<std::vector<TimedValue>>& events) {
    // Starts as zeros, so a render that fails early returns silence of the full length.
    std::vector<float> out(in.size());
    renderBlocks(clapId, rate, in.size(), block, first, events,
                 [&](ClapInstance& instance, size_t at, uint32_t n, const EventList* list) {
                     return instance.process(in.data() + at, out.data() + at, n, list);
                 });
    return out;
}

std::vector<float> clapRender(double rate, const std::vector<float>& in, int block,
                              float (*cutoffAt)(int, const void*), const void* context) {
    // cutoffAt is asked for block 0 three times in all, so it must give the same answer for the
    // same arguments.
    return clapRenderEvents(rate, in, block, cutoffAt(0, context), eventsOf(in.size(), block, cutoffAt, context));
}

void clapRenderStereoEvents(double rate, const std::vector<float>& left, const std::vector<float>& right, int block,
                            float first, const std::vector<std::vector<TimedValue>>& events,
                            std::vector<float>& outLeft, std::vector<float>& outRight) {
    // The outputs must be other vectors than the inputs, since this overwrites them with zeros
    // before anything is read.
    outLeft.assign(left.size(), 0.0f);
    outRight.assign(right.size(), 0.0f);
    // renderBlocks gets only the left length and uses it for both channels; a shorter right
    // channel would be read and written past its end.
    if (left.size() != right.size()) {
        ADD_FAILURE() << "the channels' lengths differ";
        return;
    }
    renderBlocks(clapStereoId, rate, left.size(), block, first, events,
                 [&](ClapInstance& instance, size_t at, uint32_t n, const EventList* list) {
                     return instance.processStereo(left.data() + at, right.data() + at, outLeft.data() + at,
                                                   outRight.data() + at, n, list);
                 });
}

void clapRenderStereo(double rate, const std::vector<float>& left, const std::vector<float>& right, int block,
                      float (*cutoffAt)(int, const void*), const void* context, std::vector<float>& outLeft,
                      std::vector<float>& outRight) {
    clapRenderStereoEvents(rate, left, right, block, cutoffAt(0, context),
                           eventsOf(left.size(), block, cutoffAt, context), outLeft, outRight);
}

}  // namespace hv_test
