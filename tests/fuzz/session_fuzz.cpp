// Fuzz target: a host's whole call sequence on one processor (and a
// controller beside it): setupProcessing at random rates and absurd ones
// (infinite, NaN, beyond the float range), setActive on and off, bus
// activation and arrangements (null arrays with counts included), blocks of
// 0 to 8192 samples with any bus and channel counts, null arrays and
// pointers, in-place buffers, NaN, infinite and subnormal samples, random
// parameter queues and points, state saves and loads (streams that claim
// huge sizes included), songs restored around activation, terminate and
// initialize again, a processor that is set up and played without ever
// being initialized, and a host's queries (interfaces, buses, parameters,
// classes, instances) with any arguments, null out-records included.
//
// A host-side model follows the sequence by the processor's rules: the
// cutoff every pass should store, when processing runs, and a reference
// effect engine fed the way the processor must feed its own. After every
// call the target checks:
// - process allocated, freed, locked, waited, yielded and called the system
//   not once (rt_guard);
// - nothing was written outside the block's buffers (guards), inputs kept
//   their samples, and the caller's FTZ/DAZ mode came back;
// - silence exactly where processing is off, and otherwise output bits equal
//   to the reference engine's, finite whenever every sample fed since the
//   last reset was finite (and below 1e30 in magnitude);
// - getState saves the model's cutoff (and fails before initialize), the
//   controller follows it, and every refused state changes nothing.
//
// Input: a start byte (most values start prepared and active, a few never
// initialize), then a
// sequence of operations, one selector byte each, followed by that
// operation's own bytes.
#include <float.h>
#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

#include "engine.h"
#include "float_mode.h"
#include "fuzz_host.h"
#include "host_doubles.h"
#include "rt_guard.h"

using namespace vst3;
using namespace hv_test;

namespace {

constexpr float outputPattern = 7.0f;  // what output buffers hold before process
constexpr int maxBlock = 8192;
constexpr int maxOperations = 64;

// One channel buffer of a block, with its guard.
struct Channel {
    std::unique_ptr<GuardedBuffer<float>> buffer;  // null: a null channel pointer
    std::vector<float> before;                     // the samples handed in
};

struct Bus {
    int32 numChannels = 0;
    bool nullArray = false;
    std::vector<Channel> channels;
    std::vector<float*> pointers;
};

// Whether this CPU keeps the FTZ and DAZ bits that a program writes (an
// emulator such as valgrind's drops them); only then is the mode that
// process hands back worth comparing.
bool cpuKeepsFlushModes() {
    const FloatMode saved = readFloatMode();
    writeFloatMode(saved | flushSubnormals);
    const bool kept = (readFloatMode() & flushSubnormals) == flushSubnormals;
    writeFloatMode(saved);
    return kept;
}

bool allFinite(const float* samples, int n) {
    for (int i = 0; i < n; i++)
        if (!isfinite(samples[i])) return false;
    return true;
}

// Finite and with headroom: differences of such samples cannot overflow.
bool allTame(const float* samples, int n) {
    for (int i = 0; i < n; i++)
        if (!(fabsf(samples[i]) <= 1e30f)) return false;
    return true;
}

// The first channel of the first bus that has one, as the processor picks it.
float* firstChannel(const AudioBusBuffers* buses, int32 count) {
    if (!buses) return nullptr;
    for (int32 b = 0; b < count; b++)
        if (buses[b].numChannels > 0 && buses[b].channelBuffers32) return buses[b].channelBuffers32[0];
    return nullptr;
}

// Rates a host should never send: not finite, beyond the float range, not
// positive, or so small that they vanish in single precision.
const double absurdRates[] = {INFINITY, -INFINITY, NAN, 1e39, 3.5e38, DBL_MAX, -48000.0, 0.0, -0.0, 5e-324};

class Session {
public:
    Session() { FUZZ_CHECK(controller.initialize() == kResultOk, "controller initialize"); }
    // As a host ends: both objects terminated before they are released.
    ~Session() {
        controller.terminate();
        processor.terminate();
    }

    void run(FuzzInput& in) {
        // Most sequences start where a host starts playing: both buses on,
        // a rate set, active. The rest start right after initialize, and a
        // few with a host that never initializes the processor.
        const uint8_t start = in.byte();
        resetModel();
        if ((start & 0x38) == 0x38) {
            initialized = false;
            checkUninitializedController();
        } else {
            FUZZ_CHECK(processor.initialize() == kResultOk, "initialize");
        }
        if (start & 3) {
            activateBusDirect(kInput, 1);
            activateBusDirect(kOutput, 1);
            setupProcessing(start & 4 ? in.sampleRate() : 48000.0);
            setActive(true);
        }
        for (int op = 0; op < maxOperations && !in.empty(); op++) {
            switch (in.byte() % 16) {
                case 0: setupProcessing(chooseRate(in)); break;
                case 1: setActive(true); break;
                case 2: setActive(false); break;
                case 3: activateBus(in); break;
                case 4: setBusArrangements(in); break;
                case 5: loadState(in); break;
                case 6: saveState(in); break;
                case 7: reinitialize(); break;
                case 8: controllerEdit(in); break;
                case 9: queries(in); break;
                case 10: restoreSong(in); break;
                default: process(in); break;
            }
        }
        // Whatever the sequence, the session ends as a host ends it.
        setActive(false);
        checkSaved();
    }

private:
    Processor processor{moduleFactory()};
    Controller controller{moduleFactory()};

    // The model.
    bool initialized = true;  // initialize ran at least once
    float cutoff;  // what the processor must have stored
    bool inputBusOn, outputBusOn, active;
    bool rateSet = false;
    float rate = 0;
    effectEngine reference;  // fed as the processor must feed its own
    bool unsafeHistory;      // a non-finite or huge sample reached the filter since the last reset

    void resetModel() {
        cutoff = 1000.0f;
        inputBusOn = outputBusOn = active = false;
        engineInit(&reference);
        engineSetParameter(&reference, engineParamCutoff, cutoff);
        unsafeHistory = false;
    }

    // A fresh controller that a host asks before initialize reports the default.
    void checkUninitializedController() {
        Controller fresh(moduleFactory());
        IEditController* edit = fresh.edit;
        FUZZ_CHECK(sameBits(edit->vtbl->getParamNormalized(edit, cutoffId),
                            edit->vtbl->plainParamToNormalized(edit, cutoffId, 1000.0)),
                   "an uninitialized controller does not report the default");
    }

    // Mostly a rate hosts use, sometimes an absurd one.
    static double chooseRate(FuzzInput& in) {
        if (in.byte() < 232) return in.sampleRate();
        return absurdRates[in.byte() % (sizeof absurdRates / sizeof absurdRates[0])];
    }

    // Processing runs only at a positive single-precision rate, normal, and
    // at most twice the fastest rate hosts offer (768 kHz).
    static bool usableRate(float r) { return r >= FLT_MIN && r <= 1536000.0f; }

    void setupProcessing(double sampleRate) {
        ProcessSetup setup{0, kSample32, maxBlock, sampleRate};
        FUZZ_CHECK(processor.audio->vtbl->setupProcessing(processor.audio, &setup) == kResultOk, "setupProcessing");
        rate = (float)sampleRate;
        rateSet = true;
    }

    void setActive(bool on) {
        // A host calls setupProcessing before it activates.
        if (on && !rateSet) setupProcessing(48000.0);
        FUZZ_CHECK(processor.component->vtbl->setActive(processor.component, on) == kResultOk, "setActive");
        if (!on) return;
        active = initialized && inputBusOn && outputBusOn && usableRate(rate);
        // A state loaded since the last pass reaches the engine before the
        // reset settles it there.
        if (pendingLoad) {
            engineSetParameter(&reference, engineParamCutoff, cutoff);
            pendingLoad = false;
        }
        engineSetSampleRate(&reference, rate);
        engineReset(&reference);
        unsafeHistory = false;
    }

    void activateBus(FuzzInput& in) {
        uint8_t shape = in.byte();
        MediaType type = shape & 0x10 ? (MediaType)in.byte() - 1 : kAudio;
        BusDirection dir = shape & 0x20 ? (BusDirection)in.byte() - 1 : (shape & 1 ? kOutput : kInput);
        int32 index = shape & 0x40 ? (int32)in.u32() : 0;
        TBool state = shape & 0x80 ? in.byte() : (TBool)((shape >> 1) & 1);
        tresult r = processor.component->vtbl->activateBus(processor.component, type, dir, index, state);
        const bool valid = type == kAudio && index == 0 && (dir == kInput || dir == kOutput);
        FUZZ_CHECK(r == (valid ? kResultOk : kInvalidArgument), "activateBus gave %d", (int)r);
        if (valid) (dir == kInput ? inputBusOn : outputBusOn) = state != 0;
    }

    void activateBusDirect(BusDirection dir, TBool state) {
        FUZZ_CHECK(processor.component->vtbl->activateBus(processor.component, kAudio, dir, 0, state) == kResultOk,
                   "activateBus");
        (dir == kInput ? inputBusOn : outputBusOn) = state != 0;
    }

    void setBusArrangements(FuzzInput& in) {
        static const SpeakerArrangement choices[] = {kSpeakerArrMono, kSpeakerArrStereo, 0, ~0ull};
        std::vector<SpeakerArrangement> ins((size_t)in.range(0, 3)), outs((size_t)in.range(0, 3));
        for (auto& a : ins) a = choices[in.byte() % 4];
        for (auto& a : outs) a = choices[in.byte() % 4];
        // Now and then a null array whatever its count says.
        const uint8_t nulls = in.byte();
        SpeakerArrangement* insArray = nulls >= 224 && nulls & 1 ? nullptr : ins.data();
        SpeakerArrangement* outsArray = nulls >= 224 && nulls & 2 ? nullptr : outs.data();
        tresult r = processor.audio->vtbl->setBusArrangements(processor.audio, insArray, (int32)ins.size(),
                                                              outsArray, (int32)outs.size());
        const bool nullCounted = (!ins.empty() && !insArray) || (!outs.empty() && !outsArray);
        const bool mono = ins.size() == 1 && outs.size() == 1 && ins[0] == kSpeakerArrMono &&
                          outs[0] == kSpeakerArrMono;
        FUZZ_CHECK(r == (nullCounted ? kInvalidArgument : mono ? kResultOk : kResultFalse),
                   "setBusArrangements gave %d", (int)r);
    }

    // A state from the host: a well-formed one, or any few bytes.
    void loadState(FuzzInput& in) {
        std::vector<uint8_t> bytes;
        if (in.flag()) {
            bytes = floatBytes(in.flag() ? in.rawFloat() : (float)(in.u16() % 25000));
        } else {
            bytes.resize((size_t)in.range(0, 8));
            for (auto& b : bytes) b = in.byte();
        }
        const std::vector<uint8_t> before = processor.stateBytes();
        MemoryStream stream(bytes);
        // A stream that claims more than it holds, up to sizes no memory meets.
        static const int64_t claims[] = {1, 4, (1ll << 32), (1ll << 62)};
        if (in.byte() >= 224) stream.sizeLie = claims[in.byte() % 4];
        tresult r = processor.component->vtbl->setState(processor.component, stream.stream());
        float v = 0;
        if (bytes.size() == 4) memcpy(&v, bytes.data(), 4);
        const bool accept = bytes.size() == 4 && stream.sizeLie == 0 && !isnan(v);
        if ((int64_t)bytes.size() + stream.sizeLie != 4)
            FUZZ_CHECK(stream.reads == 0, "a state of the wrong length was read before it was refused");
        FUZZ_CHECK(r == (accept ? kResultOk : kResultFalse), "setState gave %d", (int)r);
        if (accept) {
            cutoff = (float)clampCutoff((double)v);
            // The next pass hands the loaded value to the engine.
            pendingLoad = true;
        } else {
            FUZZ_CHECK(processor.stateBytes() == before, "a refused state changed the saved state");
        }
        checkSaved();
        tally(accept ? "session-states-accepted" : "session-states-rejected-nothing-changed");
    }
    bool pendingLoad = false;

    // A host opening a song: it stops, loads the song's state, may change
    // the rate, and starts again. The song plays at its cutoff from the
    // first sample (the next blocks compare with the reference).
    void restoreSong(FuzzInput& in) {
        setActive(false);
        const float hz = in.flag() ? (float)(20 + in.u16() % 19981) : in.rawFloat();
        MemoryStream stream(floatBytes(hz));
        const tresult r = processor.component->vtbl->setState(processor.component, stream.stream());
        FUZZ_CHECK(r == (isnan(hz) ? kResultFalse : kResultOk), "setState gave %d", (int)r);
        if (r == kResultOk) {
            cutoff = (float)clampCutoff((double)hz);
            pendingLoad = true;
        }
        if (in.flag()) setupProcessing(chooseRate(in));
        setActive(true);
        checkSaved();
        tally("session-songs-restored");
    }

    // getState into a stream that may take fewer bytes, then the controller
    // follows what was saved.
    void saveState(FuzzInput& in) {
        MemoryStream stream;
        uint8_t limit = in.byte();
        if (limit < 64) stream.writeLimit = limit % 5;
        if (limit & 0x40) stream.writeResult = kResultFalse;
        tresult r = processor.component->vtbl->getState(processor.component, stream.stream());
        if (!initialized) {
            FUZZ_CHECK(r == kResultFalse && stream.writes == 0, "getState before initialize gave %d", (int)r);
            return;
        }
        const bool complete = stream.writeLimit < 0 || stream.writeLimit >= 4;
        FUZZ_CHECK(r == (complete ? kResultOk : kResultFalse), "getState gave %d", (int)r);
        FUZZ_CHECK(stream.writes == 1, "getState made %d writes", stream.writes);
        if (!complete) return;
        float saved;
        FUZZ_CHECK(stream.bytes.size() == 4, "getState wrote %zu bytes", stream.bytes.size());
        memcpy(&saved, stream.bytes.data(), 4);
        FUZZ_CHECK(sameBits(saved, cutoff), "saved %.9g, the model holds %.9g", (double)saved, (double)cutoff);

        IEditController* edit = controller.edit;
        stream.position = 0;
        // The controller takes the first 4 bytes of a longer state, however
        // long it claims to be, and leaves the stream at its end.
        if (limit & 0x80) stream.sizeLie = limit & 0x20 ? (1ll << 32) : 4;
        FUZZ_CHECK(edit->vtbl->setComponentState(edit, stream.stream()) == kResultOk, "setComponentState");
        FUZZ_CHECK(stream.reads == 1 && stream.position == 4 + stream.sizeLie,
                   "setComponentState made %d reads and left the stream at %lld", stream.reads,
                   (long long)stream.position);
        const ParamValue expected = edit->vtbl->plainParamToNormalized(edit, cutoffId, (double)cutoff);
        FUZZ_CHECK(sameBits(edit->vtbl->getParamNormalized(edit, cutoffId), expected),
                   "the controller does not follow the saved state");
    }

    void checkSaved() {
        const std::vector<uint8_t> bytes = processor.stateBytes();
        if (!initialized) {
            FUZZ_CHECK(bytes.empty(), "getState before initialize saved %zu bytes", bytes.size());
            return;
        }
        FUZZ_CHECK(bytes.size() == 4, "getState failed");
        float saved;
        memcpy(&saved, bytes.data(), 4);
        FUZZ_CHECK(sameBits(saved, cutoff), "saved %.9g, the model holds %.9g", (double)saved, (double)cutoff);
        FUZZ_CHECK(saved >= 20.0f && saved <= 20000.0f, "saved cutoff %.9g outside 20..20000", (double)saved);
    }

    void reinitialize() {
        setActive(false);
        processor.component->vtbl->terminate(processor.component);
        FUZZ_CHECK(processor.initialize() == kResultOk, "initialize again");
        resetModel();
        initialized = true;
        pendingLoad = false;
        checkSaved();
    }

    void controllerEdit(FuzzInput& in) {
        IEditController* edit = controller.edit;
        const ParamID id = in.byte() < 240 ? cutoffId : in.u32();
        const double value = in.normalized();
        const ParamValue before = edit->vtbl->getParamNormalized(edit, cutoffId);
        tresult r = edit->vtbl->setParamNormalized(edit, id, value);
        const ParamValue after = edit->vtbl->getParamNormalized(edit, cutoffId);
        if (id != cutoffId || isnan(value)) {
            FUZZ_CHECK(r == kResultFalse && sameBits(before, after), "setParamNormalized(%.17g) with ID %#x", value,
                       (unsigned)id);
            return;
        }
        FUZZ_CHECK(r == kResultOk, "setParamNormalized gave %d", (int)r);
        const double plain = clampCutoff(edit->vtbl->normalizedParamToPlain(edit, id, value));
        const ParamValue expected = edit->vtbl->plainParamToNormalized(edit, id, plain);
        FUZZ_CHECK(sameBits(after, expected), "setParamNormalized(%.17g) stored normalized %.17g, expected %.17g",
                   value, after, expected);
    }

    // ------------------------------------------------------------ queries

    // One of the interface IDs the objects know, or any 16 bytes.
    static void chooseIid(FuzzInput& in, TUID iid) {
        static const Uid* known[] = {&FUnknown_iid,        &IPluginBase_iid,     &IComponent_iid,
                                     &IAudioProcessor_iid, &IEditController_iid, &IMidiMapping_iid,
                                     &IProcessContextRequirements_iid, &IPluginFactory3_iid, &IBStream_iid};
        const uint8_t choice = in.byte();
        if (choice < 224) {
            memcpy(iid, known[choice % (sizeof known / sizeof known[0])]->bytes, sizeof(TUID));
        } else {
            memset(iid, 0, sizeof(TUID));
            in.take(iid, sizeof(TUID));
        }
    }

    // A host's queries with arbitrary arguments: interfaces through every
    // face (each reference obtained is given back, and the count must come
    // back to where it was), bus and class information into records with a
    // guard behind them, instances of any class ID. Leaks and stray writes
    // are the sanitizers' to report.
    void queries(FuzzInput& in) {
        IComponent* component = processor.component;
        IEditController* edit = controller.edit;
        FUnknown* faces[] = {(FUnknown*)component, (FUnknown*)processor.audio, (FUnknown*)edit};
        FUnknown* face = faces[in.byte() % 3];
        TUID iid;
        chooseIid(in, iid);
        void* obj = (void*)&obj;
        const uint32 before = face->vtbl->addRef(face);
        if (face->vtbl->queryInterface(face, iid, &obj) == kResultOk) {
            FUZZ_CHECK(obj != nullptr, "queryInterface succeeded with a null face");
            ((FUnknown*)obj)->vtbl->release((FUnknown*)obj);
        } else {
            FUZZ_CHECK(obj == nullptr, "a failed queryInterface left the out pointer set");
        }
        FUZZ_CHECK(face->vtbl->release(face) == before - 1, "queryInterface and release did not balance");

        const MediaType type = in.byte() < 200 ? kAudio : (MediaType)(int8_t)in.byte();
        const BusDirection dir = (BusDirection)(int8_t)in.byte() % 3;
        const int32 index = in.byte() < 200 ? (int32)in.range(-1, 1) : (int32)in.u32();
        GuardedBuffer<BusInfo> bus(1, BusInfo{});
        const tresult r = component->vtbl->getBusInfo(component, type, dir, index, bus.data());
        const bool valid = type == kAudio && index == 0 && (dir == kInput || dir == kOutput);
        FUZZ_CHECK((r == kResultOk) == valid, "getBusInfo(%d, %d, %d) gave %d", (int)type, (int)dir, (int)index,
                   (int)r);
        FUZZ_CHECK(bus.intact(), "getBusInfo wrote past the record");
        if (valid) FUZZ_CHECK(bus.data()->channelCount == 1, "a bus that is not mono");

        GuardedBuffer<ParameterInfo> info(1, ParameterInfo{});
        const int32 paramIndex = in.byte() < 200 ? (int32)in.range(-1, 1) : (int32)in.u32();
        FUZZ_CHECK((edit->vtbl->getParameterInfo(edit, paramIndex, info.data()) == kResultOk) == (paramIndex == 0),
                   "getParameterInfo(%d)", (int)paramIndex);
        FUZZ_CHECK(info.intact(), "getParameterInfo wrote past the record");

        // Null out-records: refused, and a refused query takes no reference.
        if (in.byte() >= 192) {
            const uint32 held = face->vtbl->addRef(face);
            FUZZ_CHECK(face->vtbl->queryInterface(face, iid, nullptr) == kInvalidArgument,
                       "queryInterface into a null pointer");
            FUZZ_CHECK(face->vtbl->release(face) == held - 1, "a refused query took a reference");
            FUZZ_CHECK(component->vtbl->getBusInfo(component, type, dir, index, nullptr) == kInvalidArgument,
                       "getBusInfo into a null record");
            FUZZ_CHECK(processor.audio->vtbl->getBusArrangement(processor.audio, dir, index, nullptr) ==
                           kInvalidArgument,
                       "getBusArrangement into a null record");
            FUZZ_CHECK(edit->vtbl->getParameterInfo(edit, paramIndex, nullptr) == kInvalidArgument,
                       "getParameterInfo into a null record");
            tally("session-null-out-records-refused");
        }

        IPluginFactory3* factory = moduleFactory();
        const int32 classIndex = in.byte() < 200 ? (int32)in.range(-1, 2) : (int32)in.u32();
        GuardedBuffer<PClassInfo> c1(1, PClassInfo{});
        GuardedBuffer<PClassInfo2> c2(1, PClassInfo2{});
        GuardedBuffer<PClassInfoW> cw(1, PClassInfoW{});
        const bool classValid = classIndex == 0 || classIndex == 1;
        FUZZ_CHECK((factory->vtbl->getClassInfo(factory, classIndex, c1.data()) == kResultOk) == classValid &&
                       (factory->vtbl->getClassInfo2(factory, classIndex, c2.data()) == kResultOk) == classValid &&
                       (factory->vtbl->getClassInfoUnicode(factory, classIndex, cw.data()) == kResultOk) ==
                           classValid,
                   "class information for index %d", (int)classIndex);
        FUZZ_CHECK(c1.intact() && c2.intact() && cw.intact(), "class information written past its record");

        TUID cid;
        if (in.byte() < 128 && classValid) {
            memcpy(cid, c1.data()->cid, sizeof cid);
        } else {
            memset(cid, 0, sizeof cid);
            in.take(cid, sizeof cid);
        }
        chooseIid(in, iid);
        obj = (void*)&obj;
        if (factory->vtbl->createInstance(factory, (FIDString)cid, (FIDString)iid, &obj) == kResultOk) {
            FUZZ_CHECK(obj != nullptr, "createInstance succeeded with a null object");
            FUZZ_CHECK(((FUnknown*)obj)->vtbl->release((FUnknown*)obj) == 0, "a new object's count was not 1");
        }
    }

    // ------------------------------------------------------------ a block

    int32 chooseLength(FuzzInput& in) {
        uint8_t kind = in.byte();
        if (kind < 184) return (int32)in.range(1, 512);
        if (kind < 234) return (int32)in.range(1, maxBlock);
        if (kind < 250) return 0;
        static const int32 odd[] = {-1, INT32_MIN, maxBlock, 1, -maxBlock, 2};
        return odd[kind % 6];
    }

    // Samples for one input channel: a signal kind, then its parameters.
    void fillInput(FuzzInput& in, float* samples, int n) {
        uint8_t kind = in.byte() % 6;
        uint32_t seed = in.u32() | 1;
        float amplitude = kind == 5 ? 3e38f : 1.0f;
        for (int i = 0; i < n; i++) {
            seed = seed * 1664525u + 1013904223u;
            float noise = ((float)(int32_t)seed * (1.0f / 2147483648.0f)) * amplitude;
            switch (kind) {
                case 0: samples[i] = in.sample(); break;                  // sample by sample from the input
                case 1: samples[i] = noise; break;                        // noise
                case 2: samples[i] = 0.0f; break;                         // silence
                case 3: samples[i] = (i / 37) & 1 ? 1.0f : -1.0f; break;  // full-scale square
                case 4: samples[i] = noise * 1e-30f; break;               // decaying into subnormals
                default: samples[i] = noise; break;                       // near the float limit
            }
        }
        // Now and then one value that breaks arithmetic, anywhere.
        if (n > 0 && in.byte() < 24) samples[in.range(0, n - 1)] = in.sample();
    }

    void buildBuses(FuzzInput& in, std::vector<Bus>& buses, int32 count, int n, bool input) {
        buses.resize((size_t)count);
        for (Bus& bus : buses) {
            uint8_t shape = in.byte();
            bus.numChannels = shape < 200 ? 1 : (int32)(shape % 5) - 1;  // mostly mono; -1..3 otherwise
            bus.nullArray = shape >= 250;
            const int32 made = bus.numChannels > 0 ? bus.numChannels : 0;
            bus.channels.resize((size_t)made);
            bus.pointers.assign((size_t)made, nullptr);
            for (int32 c = 0; c < made; c++) {
                Channel& ch = bus.channels[(size_t)c];
                if (in.byte() >= 250) continue;  // a null channel pointer
                ch.buffer.reset(new GuardedBuffer<float>((size_t)n, outputPattern));
                if (input) {
                    fillInput(in, ch.buffer->data(), n);
                    ch.before.assign(ch.buffer->data(), ch.buffer->data() + n);
                }
                bus.pointers[(size_t)c] = ch.buffer->data();
            }
        }
    }

    std::vector<AudioBusBuffers> records(std::vector<Bus>& buses) {
        std::vector<AudioBusBuffers> out(buses.size());
        for (size_t b = 0; b < buses.size(); b++) {
            out[b].numChannels = buses[b].numChannels;
            out[b].silenceFlags = 0;
            out[b].channelBuffers32 = buses[b].nullArray || buses[b].pointers.empty() ? nullptr
                                                                                        : buses[b].pointers.data();
        }
        return out;
    }

    void buildChanges(FuzzInput& in, ParamChanges& changes, int32 n) {
        const int queues = (int)in.range(0, 4);
        for (int q = 0; q < queues; q++) {
            uint8_t shape = in.byte();
            if (shape >= 248) {
                changes.addNull();
                continue;
            }
            std::vector<std::pair<int32_t, double>> points((size_t)in.range(0, 4));
            for (auto& p : points) {
                uint8_t where = in.byte();
                p.first = where < 96 ? 0 : where < 200 ? (int32)in.range(-2, (n > 0 ? n : 0) + 2)
                                      : where < 230 ? (n > 0 ? n - 1 : 0) : (int32)in.u32();
                p.second = in.normalized();
            }
            ParamQueue& queue = changes.add(points, shape < 224 ? cutoffId : in.u32());
            if (shape & 1 && !points.empty()) queue.failPoint = (int32)in.range(0, (int64_t)points.size() - 1);
        }
        if (in.byte() >= 240) changes.countOverride = (int32)in.range(-2, (int64_t)changes.queues.size() + 2);
    }

    // One parameter pass of the model, by the rules the processor follows.
    void modelPass(ParamChanges& changes, bool before) {
        if (pendingLoad) {
            engineSetParameter(&reference, engineParamCutoff, cutoff);
            pendingLoad = false;
        }
        IEditController* edit = controller.edit;
        const int32 count = changes.countOverride != INT32_MIN ? changes.countOverride : (int32)changes.queues.size();
        for (int32 i = 0; i < count; i++) {
            if (i >= (int32)changes.queues.size()) continue;
            bool isNull = false;
            for (int32 k : changes.nullAt) isNull = isNull || k == i;
            if (isNull) continue;
            const ParamQueue& q = changes.queues[(size_t)i];
            const int32 points = (int32)q.points.size();
            if (points <= 0) continue;
            const int32 index = before ? 0 : points - 1;
            if (index == q.failPoint) continue;
            const int32 offset = q.points[(size_t)index].first;
            const double value = q.points[(size_t)index].second;
            if (before ? offset != 0 : offset <= 0) continue;
            if (isnan(value)) continue;  // a NaN point is skipped
            const double plain = clampCutoff(edit->vtbl->normalizedParamToPlain(edit, cutoffId, value));
            if (!(plain == (double)cutoff)) {
                cutoff = (float)plain;
                engineSetParameter(&reference, engineParamCutoff, cutoff);
            }
        }
    }

    void process(FuzzInput& in) {
        const int32 numSamples = chooseLength(in);
        const int n = numSamples > 0 ? numSamples : 0;
        std::vector<Bus> inBuses, outBuses;
        // Mostly the declared layout, one bus each way; otherwise 0 to 3.
        buildBuses(in, inBuses, in.byte() < 192 ? 1 : (int32)in.range(0, 3), n, true);
        buildBuses(in, outBuses, in.byte() < 192 ? 1 : (int32)in.range(0, 3), n, false);
        // In place: the first output channel is the first input channel.
        const bool inPlace = !inBuses.empty() && !outBuses.empty() && !inBuses[0].pointers.empty() &&
                             !outBuses[0].pointers.empty() && inBuses[0].pointers[0] && in.byte() < 64;
        if (inPlace) outBuses[0].pointers[0] = inBuses[0].pointers[0];
        std::vector<AudioBusBuffers> inRecords = records(inBuses), outRecords = records(outBuses);

        ParamChanges changes;
        const bool withChanges = in.byte() < 160;
        if (withChanges) buildChanges(in, changes, n);

        ProcessData data{};
        data.processMode = 0;
        data.symbolicSampleSize = kSample32;
        data.numSamples = numSamples;
        data.numInputs = (int32)inRecords.size();
        data.numOutputs = (int32)outRecords.size();
        data.inputs = inRecords.empty() || in.byte() >= 250 ? nullptr : inRecords.data();
        data.outputs = outRecords.empty() || in.byte() >= 250 ? nullptr : outRecords.data();
        data.inputParameterChanges = withChanges ? changes.changes() : nullptr;

        // The host's own floating-point mode, which process must hand back.
        const FloatMode saved = readFloatMode();
        const FloatMode hostMode =
            (saved & ~flushSubnormals) | (in.flag() ? flushToZero : 0) | (in.flag() ? denormalsAreZero : 0);
        writeFloatMode(hostMode);

        // The model's view of the block before the call.
        float* modelIn = active ? firstChannel(data.inputs, data.numInputs) : nullptr;
        float* modelOut = active ? firstChannel(data.outputs, data.numOutputs) : nullptr;
        const bool filters = active && n > 0 && modelIn && modelOut;
        std::vector<float> expected;
        if (filters) expected.assign(modelIn, modelIn + n);

        rt::reset();
        rt::enterAudio();
        const tresult r = processor.audio->vtbl->process(processor.audio, &data);
        rt::leaveAudio();
        const FloatMode returned = readFloatMode();
        writeFloatMode(saved);

        FUZZ_CHECK(rt::violations() == 0, "process made %d forbidden calls, the first: %s", rt::violations(),
                   rt::firstViolation());
        FUZZ_CHECK(r == kResultOk, "process gave %d", (int)r);
        static const bool flushModesKept = cpuKeepsFlushModes();
        if (flushModesKept)
            FUZZ_CHECK((returned & ~stickyFlags) == (hostMode & ~stickyFlags),
                       "float mode %#llx on return, the host had %#llx", (unsigned long long)returned,
                       (unsigned long long)hostMode);

        // The model runs the same block.
        modelPass(changes, true);
        if (filters) {
            const bool safe = allTame(expected.data(), n);
            unsafeHistory = unsafeHistory || !safe;
            float* inPtr = expected.data();
            // With FTZ and DAZ on, as process runs the engine.
            writeFloatMode(saved | flushSubnormals);
            engineProcess(&reference, &inPtr, &inPtr, n);
            writeFloatMode(saved);
        }
        modelPass(changes, false);

        // Guards, inputs, outputs.
        for (Bus& bus : inBuses)
            for (Channel& ch : bus.channels) {
                if (!ch.buffer) continue;
                FUZZ_CHECK(ch.buffer->intact(), "process wrote past an input buffer");
                const bool aliased = inPlace && ch.buffer->data() == outBuses[0].pointers[0];
                if (!aliased)
                    FUZZ_CHECK(n == 0 || memcmp(ch.before.data(), ch.buffer->data(), (size_t)n * sizeof(float)) == 0,
                               "process changed an input channel");
            }
        for (size_t b = 0; b < outBuses.size(); b++) {
            Bus& bus = outBuses[b];
            for (size_t c = 0; c < bus.channels.size(); c++) {
                if (bus.channels[c].buffer) FUZZ_CHECK(bus.channels[c].buffer->intact(), "process wrote past an output buffer");
            }
        }
        if (n == 0) {
            for (Bus& bus : outBuses)
                for (Channel& ch : bus.channels)
                    if (ch.buffer) FUZZ_CHECK(ch.buffer->intact(), "an empty block touched a buffer");
        } else if (filters) {
            FUZZ_CHECK(memcmp(expected.data(), modelOut, (size_t)n * sizeof(float)) == 0,
                       "output differs from the reference engine (%d samples at %g Hz, cutoff %g)", n, (double)rate,
                       (double)cutoff);
            if (!unsafeHistory)
                FUZZ_CHECK(allFinite(modelOut, n), "finite input gave a non-finite output");
        } else if (data.outputs) {
            // Processing off, or no input or output channel: silence in every
            // output channel that exists.
            for (size_t b = 0; b < outRecords.size(); b++) {
                const AudioBusBuffers& rec = outRecords[b];
                if (!rec.channelBuffers32) continue;
                for (int32 c = 0; c < rec.numChannels; c++) {
                    const float* samples = rec.channelBuffers32[c];
                    if (!samples) continue;
                    for (int i = 0; i < n; i++)
                        FUZZ_CHECK(sameBits(samples[i], 0.0f), "sample %d of a silent block is %g", i,
                                   (double)samples[i]);
                }
            }
        }
        checkSaved();
        tally("process-calls-without-forbidden-calls");
        if (filters) tally("blocks-equal-to-the-reference-engine");
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rt::selfTest();
    moduleFactory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    Session session;
    session.run(in);
    return 0;
}
