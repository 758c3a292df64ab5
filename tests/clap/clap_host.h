// A small, strict CLAP host for the tests: the built .clap loaded as every
// host of the project loads it (tools/hostkit's ClapModule), instances driven
// through their tables in the order CLAP allows, with the thread of each
// call checked, and doubles of the host's event lists and streams that can
// also misbehave. None of the helpers allocates between start_processing
// and stop_processing, so the real-time tests can count what process does.
#pragma once

#include <stdint.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "clap/clap_abi.h"
#include "clap_hosting.h"
#include "non_copyable.h"

namespace hv_test {

// The module under test: $HV_CLAP_MODULE, else the one this build produced.
std::string clapModuleUnderTest();

// The module, loaded once per test binary and initialized once (as a host
// keeps a scanned module); its entry. Fails the current test (and returns
// null) when it cannot be loaded.
const clap_plugin_entry_t* clapEntry();
const clap_plugin_factory_t* clapFactory();

constexpr const char* clapId = "example.kelvaron.hv_example_fx_lp1";
constexpr const char* clapStereoId = "example.kelvaron.hv_example_fx_lp1_stereo";
constexpr clap_id clapCutoffId = 0x6a566fcd;

// ------------------------------------------------- event lists and streams

// The CLAP hosts' own lists and streams (tools/hostkit), which can
// misbehave on request; a value event here is the cutoff's unless given.
struct EventList : ClapEventList {
    void value(uint32_t time, double v, clap_id id = clapCutoffId, uint16_t space = CLAP_CORE_EVENT_SPACE_ID) {
        ClapEventList::value(time, v, id, space);
    }
};
using OutputEvents = ClapOutputEvents;
using InStream = ClapInStream;
using OutStream = ClapOutStream;

// ---------------------------------------------------------------- the host

// The host record the plug-in gets: every CLAP host's (tools/hostkit) in
// its strict mode, where the thread of a call is the calling thread. Every
// call the plug-in makes into it is counted; one from a thread CLAP does
// not allow, or during create_plugin, is recorded as a violation.
struct ClapHost : ClapHostSide {
    ClapHost() : ClapHostSide("hv_test strict host", Threads::byThread) {}
};

// One instance and its host, driven in CLAP's call order. Each operation
// checks that the host may make it now (a test that breaks the order on
// purpose says so with `misbehave`) and that it runs on its thread: the
// audio-thread calls run inside onAudioThread.
struct ClapInstance : NonCopyable {
    explicit ClapInstance(const clap_plugin_factory_t* factory = clapFactory(), const char* id = clapId);
    ~ClapInstance();

    ClapHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_audio_ports_t* ports = nullptr;
    const clap_plugin_preset_load_t* presetLoad = nullptr;
    bool initialized = false, active = false, processing = false;
    bool misbehave = false;  // the test breaks the call order on purpose

    // Main thread.
    bool init();
    bool activate(double rate, uint32_t minFrames = 1, uint32_t maxFrames = 1u << 20);
    void deactivate();
    bool load(const std::vector<uint8_t>& bytes, uint64_t chunk = UINT64_MAX);
    std::vector<uint8_t> save(uint64_t chunk = UINT64_MAX);  // empty when save fails
    double value();                                           // get_value (NaN when it fails)
    void flush(const EventList& events);                      // while inactive: main thread
    // preset-load from_location, as a host passes back what the provider reported.
    bool loadPreset(uint32_t kind, const char* location, const char* key);

    // Audio thread (inside onAudioThread).
    bool startProcessing();
    void stopProcessing();
    void reset();
    // One block; input and output may be one buffer; null makes no port.
    clap_process_status process(const float* in, float* out, uint32_t frames, const EventList* events = nullptr);
    // One block through one stereo port each way (the stereo plug-in's).
    clap_process_status processStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                      uint32_t frames, const EventList* events = nullptr);
    // One block through one port each way, of the channels listed; a null
    // list makes no port.
    clap_process_status processChannels(float* const* in, uint32_t inChannels, float* const* out,
                                        uint32_t outChannels, uint32_t frames, const EventList* events = nullptr);

    // Runs fn on a thread that the host then calls its audio thread.
    template <typename Fn>
    void onAudioThread(Fn fn) {
        std::thread audio([&] {
            host.audioThread = std::this_thread::get_id();
            fn();
            host.audioThread = std::thread::id();
        });
        audio.join();
    }

private:
    void expectMain(const char* call);
    void expectAudio(const char* call);
};

// A render through a fresh instance, as a song plays: the first cutoff
// loaded as the state before activation, then for each block the events
// the caller gives (`eventsOf(b)`: block b's events), or, with cutoffAt, a
// value event at sample 0 of each block whose cutoff differs from the last.
std::vector<float> clapRender(double rate, const std::vector<float>& in, int block,
                              float (*cutoffAt)(int block, const void* context), const void* context);

struct TimedValue {
    uint32_t time;  // within its block
    double value;
};
// Blocks of `block` samples, the first settled on `first`; events[b] are
// block b's value events of the cutoff, as given (any order, any time).
std::vector<float> clapRenderEvents(double rate, const std::vector<float>& in, int block, float first,
                                    const std::vector<std::vector<TimedValue>>& events);

// The same two renders through the stereo plug-in, each channel's signal of
// its own (of one length) into its output.
void clapRenderStereoEvents(double rate, const std::vector<float>& left, const std::vector<float>& right, int block,
                            float first, const std::vector<std::vector<TimedValue>>& events,
                            std::vector<float>& outLeft, std::vector<float>& outRight);
void clapRenderStereo(double rate, const std::vector<float>& left, const std::vector<float>& right, int block,
                      float (*cutoffAt)(int block, const void* context), const void* context,
                      std::vector<float>& outLeft, std::vector<float>& outRight);

std::vector<uint8_t> stateBytesOf(float hz);

}  // namespace hv_test
