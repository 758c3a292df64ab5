// Fuzz target: a CLAP host's whole call sequence on one instance, through
// clap_entry and the tables: activate at any rate (absurd ones included) and
// deactivate, start and stop processing, reset, blocks of 0 to 4096 frames
// (in place, without an input, without ports) whose event lists hold value
// events at any time (out of order and past the end included), for any id,
// space and type, with any value, and events of the other kinds; flush
// while inactive or between processing; state loads of any bytes through
// streams that move any number of bytes per call or fail; saves; value text
// both ways with any bytes and any capacity; inits and deinits of the entry.
// Only legal call orders are made: the plug-in's answers to illegal ones are
// the module tests' table.
//
// A model follows the sequence by the plug-in's rules: the cutoff in force,
// whether a loaded state still waits for the audio side, and a reference
// effect engine fed the same way, each change at its sample. After every
// call the target checks:
// - process and flush made no heap, lock, wait, yield or system call
//   (rt_guard), and the caller's FTZ/DAZ mode came back;
// - nothing was written outside the block's buffers, the input kept its
//   samples (unless in place), and the output bits equal the reference's;
// - activate, state load, get_value and save answer as the model says, and a
//   refused state changes nothing; value text is NUL-terminated inside its
//   capacity and text_to_value gives a value inside the range.
//
// Input: a start byte, then operations, one selector byte each followed by
// that operation's own bytes.
#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

#include "clap/clap_abi.h"
#include "engine.h"
#include "float_mode.h"
#include "fuzz_host.h"
#include "rt_guard.h"

using namespace hv_test;

extern "C" const clap_plugin_entry_t clap_entry;

namespace {

constexpr float outputPattern = 7.0f;
constexpr int maxOperations = 64;
constexpr clap_id cutoffId = 0x6a566fcd;

const double absurdRates[] = {INFINITY, -INFINITY, NAN, 1e39, 1536000.5, 1e300, -48000.0, 0.0, -0.0, 5e-324, 1e-40};

// The plug-in's rule for rates, restated: finite, positive, at most
// 1,536,000 Hz and a normal number in single precision.
bool rateAccepted(double rate) {
    return rate > 0.0 && rate <= 1536000.0 && (float)rate >= 1.17549435e-38f;
}

const clap_plugin_factory_t* factory() {
    static const clap_plugin_factory_t* f = [] {
        FUZZ_CHECK(clap_entry.init("/nonexistent/hv_example_fx_lp1.clap"), "clap_entry.init");
        auto got = (const clap_plugin_factory_t*)clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID);
        FUZZ_CHECK(got, "no plug-in factory");
        return got;
    }();
    return f;
}

// The event list of one block or flush, in the host's memory.
struct Events {
    std::vector<std::vector<uint8_t>> records;
    clap_input_events_t list{this,
                             [](const clap_input_events_t* l) {
                                 return (uint32_t)((const Events*)l->ctx)->records.size();
                             },
                             [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
                                 const Events* self = (const Events*)l->ctx;
                                 return i < self->records.size() ? (const clap_event_header_t*)self->records[i].data()
                                                                 : nullptr;
                             }};
    template <typename E>
    void add(const E& e) {
        records.emplace_back((const uint8_t*)&e, (const uint8_t*)&e + sizeof e);
    }
};

struct Streams {
    std::vector<uint8_t> bytes;
    uint64_t chunk = 4;
    int64_t failAt = -1;
    size_t at = 0;
};

class Session {
public:
    Session() {
        plugin = factory()->create_plugin(factory(), &host, "example.kelvaron.hv_example_fx_lp1");
        FUZZ_CHECK(plugin && plugin->init(plugin), "create and init");
        params = (const clap_plugin_params_t*)plugin->get_extension(plugin, CLAP_EXT_PARAMS);
        state = (const clap_plugin_state_t*)plugin->get_extension(plugin, CLAP_EXT_STATE);
        FUZZ_CHECK(params && state, "params and state");
        engineInit(&reference);
        engineSetParameter(&reference, engineParamCutoff, 1000.0f);
    }
    ~Session() {
        if (processing) plugin->stop_processing(plugin);
        if (active) plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }

    void run(FuzzInput& in) {
        const uint8_t start = in.byte();
        if (start & 1) activate(start & 2 ? in.sampleRate() : 48000.0);
        if (active && (start & 4)) startProcessing();
        for (int op = 0; op < maxOperations && !in.empty(); op++) {
            switch (in.byte() % 12) {
                case 0: activate(chooseRate(in)); break;
                case 1: deactivate(); break;
                case 2: startProcessing(); break;
                case 3: stopProcessing(); break;
                case 4: reset(); break;
                case 5: case 6: process(in); break;
                case 7: flush(in); break;
                case 8: load(in); break;
                case 9: save(in); break;
                case 10: text(in); break;
                default: entryCycle(in); break;
            }
            checkValue();
        }
    }

private:
    clap_host_t host{{1, 2, 10}, nullptr, "fuzz", "", "", "1", [](const clap_host_t*, const char*) -> const void* {
                         return nullptr;
                     },
                     [](const clap_host_t*) {}, [](const clap_host_t*) {}, [](const clap_host_t*) {}};
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    bool active = false, processing = false;
    float cutoff = 1000.0f;     // the value in force
    bool pending = false;       // a loaded state the audio side has not taken yet
    effectEngine reference{};

    double chooseRate(FuzzInput& in) {
        const uint8_t pick = in.byte();
        if (pick < 200) return in.sampleRate();
        if (pick < 240) return absurdRates[pick % (sizeof absurdRates / sizeof absurdRates[0])];
        return in.rawDouble();
    }

    // Main thread, inactive only.
    void activate(double rate) {
        if (active) return;
        const bool accepted = plugin->activate(plugin, rate, 1, 4096);
        FUZZ_CHECK(accepted == rateAccepted(rate), "activate at %g answered %d", rate, (int)accepted);
        if (!accepted) return;
        active = true;
        engineSetParameter(&reference, engineParamCutoff, cutoff);
        pending = false;
        engineSetSampleRate(&reference, (float)rate);
        engineReset(&reference);
        tally("clap-activations-accepted");
    }

    void deactivate() {
        if (!active || processing) return;
        plugin->deactivate(plugin);
        active = false;
    }

    void startProcessing() {
        if (!active || processing) return;
        FUZZ_CHECK(plugin->start_processing(plugin), "start_processing refused");
        processing = true;
    }

    void stopProcessing() {
        if (!processing) return;
        plugin->stop_processing(plugin);
        processing = false;
    }

    void reset() {
        if (!active) return;
        rt::reset();
        rt::enterAudio();
        plugin->reset(plugin);
        rt::leaveAudio();
        FUZZ_CHECK(rt::violations() == 0, "reset made a forbidden call: %s", rt::firstViolation());
        engineReset(&reference);
    }

    // A value a host may send: mostly in range, sometimes any double.
    static double value(FuzzInput& in) {
        const uint8_t pick = in.byte();
        if (pick < 160) return 20.0 + 19980.0 * (in.u16() / 65535.0);
        static const double odd[] = {NAN, -NAN, INFINITY, -INFINITY, 0.0, -1.0, 1e9, 5e-324, 19.5, 20000.5};
        if (pick < 240) return odd[pick % 10];
        return in.rawDouble();
    }

    // The events of one block (or flush); `timed` receives the cutoff values
    // the plug-in must apply, with their times.
    void buildEvents(FuzzInput& in, Events& events, uint32_t frames,
                     std::vector<std::pair<uint32_t, float>>& timed) {
        const int count = (int)in.range(0, 8);
        for (int e = 0; e < count; e++) {
            const uint8_t kind = in.byte();
            uint32_t time = (uint32_t)in.range(0, frames + 1);
            if (kind & 0x80) time = in.u32();
            if (kind < 180) {
                clap_event_param_value_t v{};
                const bool other = (kind & 0x0F) == 0x0F;
                v.header = {(uint32_t)sizeof v, time, (uint16_t)((kind & 0x1F) == 0x1E ? 1 : 0), CLAP_EVENT_PARAM_VALUE,
                            0};
                v.param_id = other ? in.u32() : cutoffId;
                v.note_id = -1;
                v.port_index = v.channel = v.key = -1;
                v.value = value(in);
                events.add(v);
                if (v.header.space_id == 0 && v.param_id == cutoffId && !isnan(v.value))
                    timed.push_back({time, (float)clampCutoff(v.value)});
            } else if (kind < 200) {
                clap_event_param_mod_t m{};
                m.header = {(uint32_t)sizeof m, time, 0, CLAP_EVENT_PARAM_MOD, 0};
                m.param_id = cutoffId;
                m.amount = value(in);
                events.add(m);
            } else if (kind < 220) {
                clap_event_note_t n{};
                n.header = {(uint32_t)sizeof n, time, 0, (uint16_t)(kind % 4), 0};
                n.key = 60;
                events.add(n);
            } else {
                clap_event_midi_t m{};
                m.header = {(uint32_t)sizeof m, time, 0, (uint16_t)in.range(7, 300), 0};
                events.add(m);
            }
        }
    }

    void process(FuzzInput& in) {
        if (!processing) return;
        const uint32_t frames = (uint32_t)(in.byte() < 16 ? in.range(0, 1) : in.range(0, 4096));
        const uint8_t layout = in.byte();
        const bool inPlace = layout < 48, noInput = layout >= 48 && layout < 64, noPorts = layout >= 250;
        GuardedBuffer<float> input(frames ? frames : 1, 0.0f), output(frames ? frames : 1, outputPattern);
        for (uint32_t i = 0; i < frames; i++) input.data()[i] = in.sample();
        std::vector<float> before(input.data(), input.data() + frames);
        float* inChannels[1] = {input.data()};
        float* outChannels[1] = {inPlace ? input.data() : output.data()};
        clap_audio_buffer_t inPort{inChannels, nullptr, 1, 0, 0}, outPort{outChannels, nullptr, 1, 0, 0};

        Events events;
        std::vector<std::pair<uint32_t, float>> timed;
        buildEvents(in, events, frames, timed);
        clap_process_t p{};
        p.steady_time = -1;
        p.frames_count = frames;
        p.audio_inputs = noInput || noPorts ? nullptr : &inPort;
        p.audio_inputs_count = noInput || noPorts ? 0 : 1;
        p.audio_outputs = noPorts ? nullptr : &outPort;
        p.audio_outputs_count = noPorts ? 0 : 1;
        p.in_events = &events.list;

        const FloatMode saved = readFloatMode();
        const FloatMode hostMode =
            (saved & ~flushSubnormals) | (in.flag() ? flushToZero : 0) | (in.flag() ? denormalsAreZero : 0);
        writeFloatMode(hostMode);
        rt::reset();
        rt::enterAudio();
        const clap_process_status status = plugin->process(plugin, &p);
        rt::leaveAudio();
        const FloatMode returned = readFloatMode();
        writeFloatMode(saved);

        FUZZ_CHECK(rt::violations() == 0, "process made %d forbidden calls, the first: %s", rt::violations(),
                   rt::firstViolation());
        FUZZ_CHECK(status == CLAP_PROCESS_CONTINUE, "process gave %d", (int)status);
        FUZZ_CHECK((returned & ~stickyFlags) == (hostMode & ~stickyFlags), "float mode %#llx on return, host %#llx",
                   (unsigned long long)returned, (unsigned long long)hostMode);
        FUZZ_CHECK(input.intact() && output.intact(), "process wrote past a buffer");

        // The model: a waiting state first, then each change at its sample
        // (out of order: at once; past the end: after the block).
        if (pending) engineSetParameter(&reference, engineParamCutoff, cutoff);
        pending = false;
        std::vector<float> expected(before);
        const bool filters = !noInput && !noPorts;
        uint32_t at = 0;
        writeFloatMode(saved | flushSubnormals);
        for (const auto& change : timed) {
            const uint32_t time = change.first < frames ? change.first : frames;
            if (time > at) {
                float* piece = expected.data() + at;
                if (filters) engineProcess(&reference, &piece, &piece, (int)(time - at));
                at = time;
            }
            engineSetParameter(&reference, engineParamCutoff, change.second);
            cutoff = change.second;
        }
        if (frames > at && filters) {
            float* piece = expected.data() + at;
            engineProcess(&reference, &piece, &piece, (int)(frames - at));
        }
        writeFloatMode(saved);

        const float* out = inPlace ? input.data() : output.data();
        for (uint32_t i = 0; i < frames; i++) {
            if (noPorts) {
                FUZZ_CHECK(sameBits(output.data()[i], outputPattern), "no ports, yet sample %u written", i);
            } else if (!filters) {
                FUZZ_CHECK(sameBits(out[i], 0.0f), "no input: sample %u is %g, not silence", i, out[i]);
            } else {
                FUZZ_CHECK(sameBits(out[i], expected[i]), "sample %u of %u: %g, the reference %g", i, frames, out[i],
                           expected[i]);
            }
            if (!inPlace) FUZZ_CHECK(sameBits(input.data()[i], before[i]), "process changed input sample %u", i);
        }
        tally(filters && frames ? "clap-blocks-equal-to-the-reference-engine" : "clap-blocks-without-filtering");
    }

    // While processing, flush is never called (process does its work).
    void flush(FuzzInput& in) {
        if (processing) return;
        Events events;
        std::vector<std::pair<uint32_t, float>> timed;
        buildEvents(in, events, 4096, timed);
        rt::reset();
        if (active) rt::enterAudio();
        params->flush(plugin, &events.list, nullptr);
        if (active) rt::leaveAudio();
        FUZZ_CHECK(rt::violations() == 0, "flush made a forbidden call: %s", rt::firstViolation());
        // flush takes a waiting state first, as process does.
        if (pending) engineSetParameter(&reference, engineParamCutoff, cutoff);
        pending = false;
        for (const auto& change : timed) {
            engineSetParameter(&reference, engineParamCutoff, change.second);
            cutoff = change.second;
        }
    }

    void load(FuzzInput& in) {
        Streams s;
        const int n = (int)in.range(0, 8);
        const uint8_t pick = in.byte();
        for (int i = 0; i < n; i++) s.bytes.push_back(in.byte());
        if (n == 4 && pick < 128) {  // mostly a float state worth loading
            const float hz = (float)value(in);
            memcpy(s.bytes.data(), &hz, 4);
        }
        s.chunk = (uint64_t)in.range(1, 5);
        s.failAt = in.byte() < 32 ? (int64_t)in.range(0, 6) : -1;
        clap_istream_t stream{&s, [](const clap_istream_t* st, void* buffer, uint64_t size) -> int64_t {
                                  Streams* self = (Streams*)st->ctx;
                                  if (self->failAt >= 0 && (int64_t)self->at >= self->failAt) return -1;
                                  uint64_t k = size < self->chunk ? size : self->chunk;
                                  if (k > self->bytes.size() - self->at) k = self->bytes.size() - self->at;
                                  if (self->failAt >= 0 && (int64_t)(self->at + k) > self->failAt)
                                      k = (uint64_t)self->failAt - self->at;
                                  if (k) memcpy(buffer, self->bytes.data() + self->at, (size_t)k);
                                  self->at += (size_t)k;
                                  return (int64_t)k;
                              }};
        float loaded = 0.0f;
        if (n == 4) memcpy(&loaded, s.bytes.data(), 4);
        // Refused: not exactly 4 bytes, a read error before the end is seen, a NaN.
        const bool errorFirst = s.failAt >= 0 && s.failAt <= 4;
        const bool expected = n == 4 && !errorFirst && !isnan(loaded);
        const bool got = state->load(plugin, &stream);
        FUZZ_CHECK(got == expected, "state load of %d bytes answered %d", n, (int)got);
        if (got) {
            cutoff = (float)clampCutoff(loaded);
            if (active)
                pending = true;
            else
                engineSetParameter(&reference, engineParamCutoff, cutoff);
            tally("clap-states-accepted");
        } else {
            tally("clap-states-refused-nothing-changed");
        }
    }

    void save(FuzzInput& in) {
        Streams s;
        s.chunk = (uint64_t)in.range(1, 5);
        clap_ostream_t stream{&s, [](const clap_ostream_t* st, const void* buffer, uint64_t size) -> int64_t {
                                  Streams* self = (Streams*)st->ctx;
                                  const uint64_t k = size < self->chunk ? size : self->chunk;
                                  self->bytes.insert(self->bytes.end(), (const uint8_t*)buffer,
                                                     (const uint8_t*)buffer + k);
                                  return (int64_t)k;
                              }};
        FUZZ_CHECK(state->save(plugin, &stream), "save failed");
        FUZZ_CHECK(s.bytes.size() == 4 && memcmp(s.bytes.data(), &cutoff, 4) == 0, "save holds no %g", cutoff);
    }

    void text(FuzzInput& in) {
        char buffer[300];
        memset(buffer, 'x', sizeof buffer);
        const uint32_t capacity = (uint32_t)in.range(0, 200);
        const double v = value(in);
        const clap_id id = in.byte() < 16 ? in.u32() : cutoffId;
        if (params->value_to_text(plugin, id, v, buffer, capacity)) {
            FUZZ_CHECK(memchr(buffer, 0, capacity) != nullptr, "value text not terminated inside its capacity");
            double back = 0.0;
            FUZZ_CHECK(params->text_to_value(plugin, id, buffer, &back) || strstr(buffer, "inf"),
                       "'%s' does not read back", buffer);
        }
        FUZZ_CHECK(buffer[capacity] == 'x', "value text wrote past its capacity");
        char typed[64];
        const size_t n = in.take(typed, (size_t)in.range(0, 63));
        typed[n] = 0;
        double got = -1.0;
        if (params->text_to_value(plugin, cutoffId, typed, &got))
            FUZZ_CHECK(got >= 20.0 && got <= 20000.0, "text '%s' gave %g", typed, got);
    }

    // Another init and deinit of the entry around this instance (a wrapper
    // loading the module again): nothing of the instance changes.
    void entryCycle(FuzzInput& in) {
        const int n = (int)in.range(1, 3);
        for (int i = 0; i < n; i++) FUZZ_CHECK(clap_entry.init(nullptr), "entry init");
        for (int i = 0; i < n; i++) clap_entry.deinit();
        FUZZ_CHECK(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID) == factory(), "factory changed");
    }

    void checkValue() {
        double v = 0.0;
        FUZZ_CHECK(params->get_value(plugin, cutoffId, &v) && v == (double)cutoff, "get_value %g, the model %g", v,
                   cutoff);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rt::selfTest();
    factory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    Session session;
    session.run(in);
    return 0;
}
