// The VST 3 face of face.h: the loaded bundle's processor (host_doubles.h),
// its state through the hosts' memory stream, a value as a point at offset
// 0 of the next block's queue.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "face.h"
#include "host_doubles.h"

namespace hv_test {

// A memory stream whose first read gives what it has and reports `extra`
// bytes more; every later read reports none (its end). Seek and tell are the
// memory stream's.
struct OverClaimingIBStream : MemoryStream {
    // Copies the memory stream's function table into this object and replaces only read, so other
    // memory streams keep theirs. Afterwards vtbl points into the object itself, so a copy of the
    // object would still use the original's table.
    OverClaimingIBStream(std::vector<uint8_t> content, int64_t extra_) : MemoryStream(std::move(content)), extra(extra_) {
        table = *vtbl;
        table.read = [](vst3::IBStream* that, void* buffer, vst3::int32 numBytes,
                        vst3::int32* numBytesRead) -> vst3::tresult {
            OverClaimingIBStream* self = static_cast<OverClaimingIBStream*>(that);
            int64_t given = 0;
            // Bytes are given only by the call that finds reads at 0. A negative request counts as
            // 0. With 4 bytes left, a request for 16 and an extra of 1, 4 bytes are copied and 5
            // reported; a huge extra is reported as INT32_MAX.
            if (self->reads++ == 0) {
                given = std::min<int64_t>(numBytes < 0 ? 0 : numBytes, (int64_t)self->bytes.size() - self->position);
                if (given > 0) std::memcpy(buffer, self->bytes.data() + self->position, (size_t)given);
                self->position += given;
                // The claim, held to what the count can say (without overflowing on the way).
                given = self->extra > INT32_MAX - given ? INT32_MAX : given + self->extra;
            }
            // The result is kResultOk at the end too, so a reader learns of the end only from a
            // count of 0.
            if (numBytesRead) *numBytesRead = (vst3::int32)given;
            return vst3::kResultOk;
        };
        vtbl = &table;
    }
    vst3::IBStreamVtbl table;
    int64_t extra;
};

// Initializes the processor at the first operation that needs it, through ready(), and tracks in
// its two flags how far the component has come. Wrong answers to the set-up calls are reported as
// test failures and do not stop the sequence.
struct Vst3Face : Face {
    Processor processor;
    bool initialized = false, active = false;
    ParamChanges pending;
    bool hasPending = false;

    const char* name() const override { return "VST3"; }

    // False only when no component was created. The first successful call initializes it and turns
    // both buses on; initialized is set whatever those calls answered, so they are made once.
    bool ready() {
        if (!processor.component) return false;
        if (!initialized) {
            EXPECT_EQ(processor.initialize(), vst3::kResultOk);
            vst3::IComponent* c = processor.component;
            EXPECT_EQ(c->vtbl->activateBus(c, vst3::kAudio, vst3::kInput, 0, 1), vst3::kResultOk);
            EXPECT_EQ(c->vtbl->activateBus(c, vst3::kAudio, vst3::kOutput, 0, 1), vst3::kResultOk);
            initialized = true;
        }
        return true;
    }

    // setupProcessing belongs to the inactive state, so an active processor is switched off first.
    // Blocks played afterwards may hold up to 65536 frames (1 << 16).
    bool activate(double rate) override {
        if (!ready()) return false;
        if (active) deactivate();
        vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 1 << 16, rate};
        EXPECT_EQ(processor.audio->vtbl->setupProcessing(processor.audio, &setup), vst3::kResultOk) << rate;
        EXPECT_EQ(processor.component->vtbl->setActive(processor.component, 1), vst3::kResultOk) << rate;
        active = true;
        return true;
    }

    void deactivate() override {
        if (!active) return;
        EXPECT_EQ(processor.component->vtbl->setActive(processor.component, 0), vst3::kResultOk);
        active = false;
    }

    // Any result but kResultOk counts as refused; none here means there is no component to ask.
    Answer restore(const std::vector<uint8_t>& state) override {
        if (!ready()) return Answer::none;
        return processor.setStateBytes(state) == vst3::kResultOk ? Answer::accepted : Answer::refused;
    }

    // Without a component the answer is an empty state, not nullopt, which would say that the
    // format has no saved state.
    std::optional<std::vector<uint8_t>> saved() override {
        if (!ready()) return std::vector<uint8_t>{};
        return processor.stateBytes();
    }

    std::optional<Answer> restoreOverClaimed(const std::vector<uint8_t>& state, int64_t extra) override {
        if (!ready()) return Answer::none;
        OverClaimingIBStream stream(state, extra);
        const vst3::tresult r = processor.component->vtbl->setState(processor.component, stream.stream());
        return r == vst3::kResultOk ? Answer::accepted : Answer::refused;
    }

    void valueAtNextBlock(HostValue value) override {
        // Starting from a new list makes a second value before the same block replace the first
        // instead of adding another queue.
        pending = ParamChanges();
        pending.add({{0, value.normalized}});
        hasPending = true;
    }

    bool playChannels(const std::vector<float*>& ins, const std::vector<float*>& outs, uint32_t frames) override {
        // The buses take arrays of non-const pointers, so the pointer lists are copied; the
        // samples are not. An empty list still makes one bus, with 0 channels.
        std::vector<float*> inChannels = ins, outChannels = outs;
        vst3::AudioBusBuffers inBus{(vst3::int32)inChannels.size(), 0, {inChannels.data()}};
        vst3::AudioBusBuffers outBus{(vst3::int32)outChannels.size(), 0, {outChannels.data()}};
        vst3::ProcessData data{};
        data.processMode = vst3::kRealtime;
        data.symbolicSampleSize = vst3::kSample32;
        data.numSamples = (vst3::int32)frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        // With no value waiting, the plug-in gets a null list. Clearing hasPending after the call
        // gives each value to one block only.
        data.inputParameterChanges = hasPending ? pending.changes() : nullptr;
        EXPECT_EQ(processor.process(&data), vst3::kResultOk);
        hasPending = false;
        return true;
    }

    void play(const float* in, float* out, uint32_t frames) override { playChannels({(float*)in}, {out}, frames); }

    bool silencesExtraOutputChannels() const override { return false; }
};

}  // namespace hv_test
