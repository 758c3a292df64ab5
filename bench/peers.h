// The peers the engine is measured against, behind one small interface so
// that every workload drives each of them the same way: a target cutoff
// before a block, then the block. Each keeps one mono channel.
#pragma once

#include <memory>

struct BenchPeer {
    virtual ~BenchPeer() = default;
    virtual void setTarget(float cutoffHz) = 0;
    virtual void process(const float* x, float* y, int n) = 0;
    // Whether the cutoff is still on its way (the workloads check that a glide
    // did not settle).
    virtual bool gliding() const = 0;
};

// JUCE's dsp::FirstOrderTPTFilter<float> lowpass with a
// SmoothedValue<float, Multiplicative> over 5 ms, the cutoff set on every
// sample while it ramps. Null when the bench was built without JUCE.
std::unique_ptr<BenchPeer> makeJucePeer(float sampleRate, float cutoffHz);
