// One VST 3 plug-in instance driven as a host drives it: the audio processor
// component, its edit controller (a separate class or the component itself),
// the main audio buses and block processing with parameter queues.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_objects.h"
#include "non_copyable.h"
#include "vst3/vst3_abi.h"

struct ParameterDescription {
    vst3::ParameterInfo info;
    std::string title;
    std::string shortTitle;
    std::string units;
};

class Vst3Instance : NonCopyable {
public:
    ~Vst3Instance() { close(); }

    // Creates the first audio-effect class of the factory (or the class with
    // this 32-hex-digit ID), its controller, initializes both with the host
    // context and carries the component's state to the controller.
    bool create(vst3::IPluginFactory3* factory, const std::string& classHex = "");
    // Buses (mono where the plug-in agrees), setupProcessing, setActive(true)
    // and setProcessing(true).
    bool start(double sampleRate, int maxBlock);
    // setProcessing(false), setActive(false).
    void stop();
    // setActive(false) and (true) again, after a zero-length block (a
    // parameter flush) carrying `changes` when there are any: the plug-in
    // takes the values, ends any glide towards them and clears its memory, as
    // if they had been set long before playback. A state loaded before
    // activation needs no flush: activation puts it in force.
    bool settle(ParameterChanges& changes);
    // Terminates and releases both objects.
    void close();

    // One block: the mono input goes to every channel of the main input bus,
    // the first channel of the main output bus comes back. `changes` may be null.
    bool process(const float* in, float* out, int n, ParameterChanges* changes);

    // Parameters as the controller describes them.
    const std::vector<ParameterDescription>& parameters() const { return params_; }
    // By title or short title (case-insensitive) or by decimal ID; null if none.
    const ParameterDescription* findParameter(const std::string& name) const;
    double plainToNormalized(vst3::ParamID id, double plain) const;
    double normalizedToPlain(vst3::ParamID id, double normalized) const;
    std::string valueText(vst3::ParamID id, double normalized) const;
    double normalized(vst3::ParamID id) const;
    // Tells the controller of a value the host also sends to the processor.
    void setNormalized(vst3::ParamID id, double normalized);

    // Component state; setState also goes to the controller's setComponentState.
    bool getState(std::vector<uint8_t>& blob);
    bool setState(const std::vector<uint8_t>& blob);
    // The separate controller's own state (a preset's 'Cont' chunk): empty
    // when it keeps none or the component is its own controller.
    // setControllerState is false when the controller refuses it.
    void getControllerState(std::vector<uint8_t>& blob);
    bool setControllerState(const std::vector<uint8_t>& blob);

    vst3::IComponent* component() const { return component_; }
    vst3::IAudioProcessor* processor() const { return processor_; }
    vst3::IEditController* controller() const { return controller_; }
    bool singleComponent() const { return singleComponent_; }
    std::string className() const { return className_; }
    std::string classHex() const { return classHex_; }
    const std::string& error() const { return error_; }
    int mainInputChannels() const { return inChannels_; }
    int mainOutputChannels() const { return outChannels_; }

private:
    bool fail(const std::string& message);
    void describeParameters();

    HostApplication host_;
    vst3::IComponent* component_ = nullptr;
    vst3::IAudioProcessor* processor_ = nullptr;
    vst3::IEditController* controller_ = nullptr;
    bool singleComponent_ = false;
    bool componentInitialized_ = false;
    bool controllerInitialized_ = false;
    bool active_ = false;
    bool processing_ = false;
    std::string className_, classHex_, error_;
    std::vector<ParameterDescription> params_;

    // Buffers for every audio bus (the plug-in may have more than the main ones).
    int inChannels_ = 0, outChannels_ = 0;
    std::vector<vst3::AudioBusBuffers> inBuses_, outBuses_;
    std::vector<std::vector<float*>> inPointers_, outPointers_;
    std::vector<std::vector<float>> inStorage_, outStorage_;
    int maxBlock_ = 0;
    double sampleRate_ = 0;
};
