// The LV2 face of face.h: the built LV2 module through the tests' small LV2
// host (tests/lv2/lv2_host.h), its mono plug-in or its stereo one (whose
// right channel the host's run feeds the left's input and holds to the
// left's bits). LV2 gives the rate at instantiate, so a
// face activated at another rate is a new instance with the same control;
// the host keeps the control's value, which is the whole saved state, and
// sets it before the block it is for.
#pragma once

#include <cstring>

#include "face.h"
#include "lv2_host.h"

namespace hv_test {

struct Lv2Face : Face {
    explicit Lv2Face(uint32_t descriptorIndex = 0) : index(descriptorIndex) {}

    uint32_t index;  // lv2_descriptor's: 0 the mono plug-in, 1 the stereo one
    std::unique_ptr<Lv2Instance> instance;
    double rate = 0.0;
    bool active = false;
    float control = 1000.0f;  // the host's port value, from the Turtle's default on

    // An inactive instance is cleaned up without the host's second
    // deactivate.
    ~Lv2Face() override {
        if (instance && !active) {
            instance->descriptor->cleanup(instance->handle);
            instance->handle = nullptr;
        }
    }

    const char* name() const override { return index ? "LV2 stereo" : "LV2"; }

    bool activate(double newRate) override {
        if (active) deactivate();
        if (!instance || !(newRate == rate)) {
            instance.reset(new Lv2Instance(newRate, lv2Descriptor(index)));
            rate = newRate;
            if (!instance->handle) {
                instance.reset();
                return false;
            }
        }
        instance->activate();
        active = true;
        return true;
    }

    void deactivate() override {
        if (!active) return;
        instance->descriptor->deactivate(instance->handle);
        active = false;
    }

    bool holdsState(const std::vector<uint8_t>& state) const override { return state.size() == sizeof(float); }

    Answer restore(const std::vector<uint8_t>& state) override {
        if (state.size() == sizeof control) std::memcpy(&control, state.data(), sizeof control);
        return Answer::none;
    }

    std::optional<std::vector<uint8_t>> saved() override { return std::nullopt; }

    std::optional<Answer> restoreOverClaimed(const std::vector<uint8_t>&, int64_t) override { return std::nullopt; }

    void valueAtNextBlock(HostValue value) override { control = (float)value.plain; }

    void play(const float* in, float* out, uint32_t frames) override {
        instance->cutoff = control;
        instance->run(in, out, frames);
    }

    bool playChannels(const std::vector<float*>&, const std::vector<float*>&, uint32_t) override { return false; }

    bool silencesExtraOutputChannels() const override { return false; }
};

}  // namespace hv_test
