// The CLAP face of face.h: the built .clap through the tests' strict CLAP
// host (tests/clap/clap_host.h), a value as an event at sample 0 of the next
// block, the state through the host's streams.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "clap_host.h"
#include "face.h"

namespace hv_test {

// An input stream whose first read gives what it has and reports `extra`
// bytes more; every later read reports its end (0).
struct OverClaimingClapStream {
    OverClaimingClapStream(std::vector<uint8_t> content, int64_t extra_) : bytes(std::move(content)), extra(extra_) {
        stream.ctx = this;
        stream.read = [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
            OverClaimingClapStream* self = (OverClaimingClapStream*)s->ctx;
            if (self->reads++ > 0) return 0;
            const size_t given = (size_t)std::min<uint64_t>(size, self->bytes.size());
            if (given) std::memcpy(buffer, self->bytes.data(), given);
            return self->extra > INT64_MAX - (int64_t)given ? INT64_MAX : (int64_t)given + self->extra;
        };
    }
    clap_istream_t stream{};
    std::vector<uint8_t> bytes;
    int64_t extra;
    int reads = 0;
};

struct ClapFace : Face {
    explicit ClapFace(const char* id = clapId) : instance(clapFactory(), id) {}

    ClapInstance instance;
    EventList pending;
    bool hasPending = false;

    const char* name() const override { return "CLAP"; }

    bool ready() {
        if (!instance.plugin) return false;
        return instance.initialized || instance.init();
    }

    bool activate(double rate) override {
        if (!ready()) return false;
        if (instance.active) deactivate();
        return instance.activate(rate);
    }

    void deactivate() override {
        if (instance.processing) instance.onAudioThread([&] { instance.stopProcessing(); });
        if (instance.active) instance.deactivate();
    }

    Answer restore(const std::vector<uint8_t>& state) override {
        if (!ready()) return Answer::none;
        return instance.load(state) ? Answer::accepted : Answer::refused;
    }

    // The saved state; get_value tells the same value.
    std::optional<std::vector<uint8_t>> saved() override {
        if (!ready()) return std::vector<uint8_t>{};
        const std::vector<uint8_t> bytes = instance.save();
        if (bytes.size() == 4) {
            float hz;
            std::memcpy(&hz, bytes.data(), 4);
            EXPECT_EQ(instance.value(), (double)hz) << "get_value and the saved state";
        }
        return bytes;
    }

    std::optional<Answer> restoreOverClaimed(const std::vector<uint8_t>& state, int64_t extra) override {
        if (!ready()) return Answer::none;
        OverClaimingClapStream stream(state, extra);
        return instance.state->load(instance.plugin, &stream.stream) ? Answer::accepted : Answer::refused;
    }

    void valueAtNextBlock(HostValue value) override {
        pending.clear();
        pending.value(0, value.plain);
        hasPending = true;
    }

    void play(const float* in, float* out, uint32_t frames) override {
        instance.onAudioThread([&] {
            if (!instance.processing) {
                EXPECT_TRUE(instance.startProcessing());
            }
            EXPECT_EQ(instance.process(in, out, frames, hasPending ? &pending : nullptr), CLAP_PROCESS_CONTINUE);
        });
        hasPending = false;
    }

    bool playChannels(const std::vector<float*>& ins, const std::vector<float*>& outs, uint32_t frames) override {
        instance.onAudioThread([&] {
            if (!instance.processing) {
                EXPECT_TRUE(instance.startProcessing());
            }
            EXPECT_EQ(instance.processChannels(ins.data(), (uint32_t)ins.size(), outs.data(), (uint32_t)outs.size(),
                                               frames, hasPending ? &pending : nullptr),
                      CLAP_PROCESS_CONTINUE);
        });
        hasPending = false;
        return true;
    }

    bool silencesExtraOutputChannels() const override { return true; }
};

// The stereo plug-in as the mono face: the face's channel is the left, and
// the right gets a copy of its input (none where it has none), its output
// held to the left's bits. The channels a case adds beyond the first come
// after the right, as extra channels of the stereo port.
struct ClapStereoFace : ClapFace {
    ClapStereoFace() : ClapFace(clapStereoId) {}

    std::vector<float> rightIn, rightOut;

    const char* name() const override { return "CLAP stereo"; }

    void play(const float* in, float* out, uint32_t frames) override {
        EXPECT_TRUE(playChannels({(float*)in}, {out}, frames));
    }

    bool playChannels(const std::vector<float*>& ins, const std::vector<float*>& outs, uint32_t frames) override {
        rightIn.assign(frames, 0.0f);
        rightOut.assign(frames, 7.0f);
        std::vector<float*> stereoIns = ins, stereoOuts = outs;
        if (!ins.empty()) {
            if (ins[0]) std::copy(ins[0], ins[0] + frames, rightIn.begin());
            stereoIns.insert(stereoIns.begin() + 1, ins[0] ? rightIn.data() : nullptr);
        }
        if (!outs.empty()) stereoOuts.insert(stereoOuts.begin() + 1, outs[0] ? rightOut.data() : nullptr);
        const bool played = ClapFace::playChannels(stereoIns, stereoOuts, frames);
        if (!ins.empty() && !outs.empty() && outs[0] && frames > 0) {
            EXPECT_EQ(std::memcmp(rightOut.data(), outs[0], frames * sizeof(float)), 0)
                << "the right channel's bits, the left's";
        }
        return played;
    }
};

}  // namespace hv_test
