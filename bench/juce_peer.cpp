// The JUCE peer, as a JUCE user writes a smoothed first-order lowpass.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "peers.h"

namespace {

class JucePeer final : public BenchPeer {
public:
    JucePeer(float sampleRate, float cutoffHz) {
        filter_.setType(juce::dsp::FirstOrderTPTFilterType::lowpass);
        // One channel is prepared, which is why process always passes channel index 0.
        filter_.prepare({(double)sampleRate, 512, 1});
        cutoff_.reset((double)sampleRate, 0.005);
        cutoff_.setCurrentAndTargetValue(cutoffHz);
        // process hands the filter a cutoff only while the ramp moves, so until a new target
        // arrives the filter runs on the value set here.
        filter_.setCutoffFrequency(cutoffHz);
    }
    void setTarget(float cutoffHz) override { cutoff_.setTargetValue(cutoffHz); }
    void process(const float* x, float* y, int n) override {
        // Read before the loop, since at 48 kHz the ramp is 0.005 * 48000 = 240 samples: a
        // 240-sample block uses it up, and asking afterwards would give false for a block that
        // glided throughout.
        rampedInLastBlock_ = cutoff_.isSmoothing();
        for (int i = 0; i < n; ++i) {
            if (cutoff_.isSmoothing()) filter_.setCutoffFrequency(cutoff_.getNextValue());
            y[i] = filter_.processSample(0, x[i]);
        }
    }
    // Its ramp lasts exactly 5 ms: whether it moved during the last block.
    bool gliding() const override { return rampedInLastBlock_; }

private:
    juce::dsp::FirstOrderTPTFilter<float> filter_;
    // Each step multiplies by a constant ratio, so cutoffs must be above zero.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> cutoff_;
    bool rampedInLastBlock_ = false;
};

}  // namespace

std::unique_ptr<BenchPeer> makeJucePeer(float sampleRate, float cutoffHz) {
    return std::make_unique<JucePeer>(sampleRate, cutoffHz);
}
