/*
 * Takes a plug-in through its life in a fixed order: create makes and initializes the objects,
 * start sets up buses and buffers and activates, process runs blocks, and stop and close undo this
 * in reverse. Each of the three interface pointers holds a reference of its own, and the flags
 * record which steps were reached, so teardown after a failure undoes only those. The parameter
 * list is a cached copy, rebuilt after creation and after a state is loaded. A method that fails
 * leaves its reason in error_ and returns false.
 */
#include "vst3_instance.h"

#include <cstring>

#include "memory_stream.h"
#include "text.h"

using namespace vst3;

// Returns false so that callers can write "return fail(...)". It undoes nothing, and a later
// success does not clear the text, so error_ has meaning only right after a failure.
bool Vst3Instance::fail(const std::string& message) {
    error_ = message;
    return false;
}

// Gives back one reference and nulls the caller's own pointer, so a second close finds nothing to
// release.
template <typename T>
static void releaseFace(T*& face) {
    if (face) face->vtbl->release(face);
    face = nullptr;
}

bool Vst3Instance::create(IPluginFactory3* factory, const std::string& wantedHex) {
    // Lets an instance be used again. Failures further down return with the objects made so far
    // still held; the next close or the destructor frees them.
    close();
    int count = factory->vtbl->countClasses(factory);
    int chosen = -1;
    PClassInfo info;
    // The loop ends as soon as a class is chosen, because info must still hold that class's record
    // for the lines after it.
    for (int i = 0; i < count && chosen < 0; i++) {
        if (factory->vtbl->getClassInfo(factory, i, &info) != kResultOk) continue;
        // The ID is compared as text, so wantedHex has to be written the way uidHex writes it.
        if (wantedHex.empty() ? fieldText(info.category, sizeof info.category) == VST3_AUDIO_EFFECT_CLASS
                              : uidHex(info.cid) == wantedHex)
            chosen = i;
    }
    if (chosen < 0) return fail(wantedHex.empty() ? "the factory offers no audio effect class" : "no class " + wantedHex);
    className_ = fieldText(info.name, sizeof info.name);
    classHex_ = uidHex(info.cid);

    void* obj = nullptr;
    if (factory->vtbl->createInstance(factory, (FIDString)info.cid, (FIDString)iid(IComponent_iid), &obj) != kResultOk || !obj)
        return fail("createInstance of the component failed");
    component_ = (IComponent*)obj;
    if (component_->vtbl->initialize(component_, host_.unknown()) != kResultOk)
        return fail("the component's initialize failed");
    // Set only after initialize succeeded, so that close calls terminate only on a component that
    // was initialized.
    componentInitialized_ = true;
    // obj still points to the component; without the reset the !obj test could not notice a query
    // that filled in nothing.
    obj = nullptr;
    if (component_->vtbl->queryInterface(component_, iid(IAudioProcessor_iid), &obj) != kResultOk || !obj)
        return fail("the component has no IAudioProcessor");
    processor_ = (IAudioProcessor*)obj;

    // A separate controller class if the component names one, else the
    // component itself may be its own controller.
    TUID controllerCid;
    // Cleared first so that an ID left unfilled equals none. That case and a failing call both
    // lead to the branch that asks the component itself for a controller.
    std::memset(controllerCid, 0, sizeof controllerCid);
    static const TUID none = {0};
    obj = nullptr;
    if (component_->vtbl->getControllerClassId(component_, controllerCid) == kResultOk &&
        std::memcmp(controllerCid, none, sizeof none) != 0) {
        if (factory->vtbl->createInstance(factory, (FIDString)controllerCid, (FIDString)iid(IEditController_iid), &obj) !=
                kResultOk ||
            !obj)
            return fail("createInstance of the controller " + uidHex(controllerCid) + " failed");
        controller_ = (IEditController*)obj;
        if (controller_->vtbl->initialize(controller_, host_.unknown()) != kResultOk)
            return fail("the controller's initialize failed");
        controllerInitialized_ = true;
    } else if (component_->vtbl->queryInterface(component_, iid(IEditController_iid), &obj) == kResultOk && obj) {
        // This is the component again under another interface. controllerInitialized_ stays false,
        // so close releases this reference but does not terminate the same object twice.
        controller_ = (IEditController*)obj;
        singleComponent_ = true;
    }
    // A separate controller does not see the processor's values, so it gets them as the
    // component's state before its parameters are read. A component without a state to give does
    // not make create fail.
    if (controller_ && !singleComponent_) {
        std::vector<uint8_t> blob;
        if (getState(blob)) {
            MemoryStream stream(blob);
            controller_->vtbl->setComponentState(controller_, stream.stream());
        }
    }
    describeParameters();
    return true;
}

void Vst3Instance::describeParameters() {
    // Rebuilding the list invalidates pointers that findParameter returned earlier.
    params_.clear();
    if (!controller_) return;
    int count = controller_->vtbl->getParameterCount(controller_);
    for (int i = 0; i < count; i++) {
        ParameterDescription p;
        std::memset(&p.info, 0, sizeof p.info);
        // A parameter without information is left out, so a position in params_ can differ from
        // the controller's index; refer to parameters by ID.
        if (controller_->vtbl->getParameterInfo(controller_, i, &p.info) != kResultOk) continue;
        p.title = utf8FromUtf16(p.info.title, 128);
        p.shortTitle = utf8FromUtf16(p.info.shortTitle, 128);
        p.units = utf8FromUtf16(p.info.units, 128);
        params_.push_back(p);
    }
}

static int channelsOf(SpeakerArrangement arrangement) {
    int n = 0;
    // Each speaker is one bit, and each round clears the lowest one set: 0x3 goes to 0x2, then 0,
    // which gives 2 channels. 0 gives none.
    for (; arrangement; arrangement &= arrangement - 1) n++;
    return n;
}

bool Vst3Instance::start(double sampleRate, int maxBlock) {
    // Kept for settle, which starts again with the same values. Needs a successful create and an
    // inactive plug-in.
    sampleRate_ = sampleRate;
    maxBlock_ = maxBlock;
    int numIns = component_->vtbl->getBusCount(component_, kAudio, kInput);
    int numOuts = component_->vtbl->getBusCount(component_, kAudio, kOutput);
    // Input buses may be missing, but process copies its result from output bus 0.
    if (numOuts < 1) return fail("the plug-in has no audio output bus");

    // Mono where the plug-in agrees; otherwise its own arrangements.
    std::vector<SpeakerArrangement> ins((size_t)numIns, kSpeakerArrMono), outs((size_t)numOuts, kSpeakerArrMono);
    // If the plug-in refuses mono, its own arrangement is read back for each bus, since the
    // buffers below must have the channel counts it will use. A bus that does not tell is taken as
    // mono.
    if (processor_->vtbl->setBusArrangements(processor_, ins.data(), numIns, outs.data(), numOuts) != kResultOk) {
        for (int i = 0; i < numIns; i++)
            if (processor_->vtbl->getBusArrangement(processor_, kInput, i, &ins[(size_t)i]) != kResultOk)
                ins[(size_t)i] = kSpeakerArrMono;
        for (int i = 0; i < numOuts; i++)
            if (processor_->vtbl->getBusArrangement(processor_, kOutput, i, &outs[(size_t)i]) != kResultOk)
                outs[(size_t)i] = kSpeakerArrMono;
    }
    // The main bus of each direction is on; others keep their default.
    for (int dir = kInput; dir <= kOutput; dir++) {
        int n = dir == kInput ? numIns : numOuts;
        for (int i = 0; i < n; i++) {
            BusInfo bus;
            std::memset(&bus, 0, sizeof bus);
            component_->vtbl->getBusInfo(component_, kAudio, dir, i, &bus);
            // The main bus is taken to be index 0, not looked up by busType. If getBusInfo filled
            // in nothing, the cleared flags leave any other bus off.
            TBool on = i == 0 ? 1 : (TBool)((bus.flags & kDefaultActive) != 0);
            component_->vtbl->activateBus(component_, kAudio, dir, i, on);
        }
    }
    // One block of memory per bus, channel after channel: 2 channels with maxBlock 512 take 1024
    // floats, starting at 0 and 512. The plug-in gets raw pointers into these vectors, so none may
    // be resized until the next start.
    auto prepare = [maxBlock](const std::vector<SpeakerArrangement>& arr, std::vector<AudioBusBuffers>& buses,
                              std::vector<std::vector<float*>>& pointers, std::vector<std::vector<float>>& storage) {
        buses.assign(arr.size(), AudioBusBuffers{});
        pointers.assign(arr.size(), {});
        storage.assign(arr.size(), {});
        for (size_t b = 0; b < arr.size(); b++) {
            int channels = channelsOf(arr[b]);
            storage[b].assign((size_t)channels * (size_t)maxBlock, 0.0f);
            for (int c = 0; c < channels; c++) pointers[b].push_back(storage[b].data() + (size_t)c * (size_t)maxBlock);
            buses[b].numChannels = channels;
            buses[b].silenceFlags = 0;
            // Taken after the last push_back, which may move the pointer array.
            buses[b].channelBuffers32 = pointers[b].data();
        }
    };
    prepare(ins, inBuses_, inPointers_, inStorage_);
    prepare(outs, outBuses_, outPointers_, outStorage_);
    inChannels_ = numIns ? inBuses_[0].numChannels : 0;
    outChannels_ = outBuses_[0].numChannels;
    // process reads channel 0 of this bus unchecked, so a bus without channels has to stop here.
    if (outChannels_ < 1) return fail("the main output bus has no channels");

    if (processor_->vtbl->canProcessSampleSize(processor_, kSample32) != kResultOk)
        return fail("the plug-in does not process 32-bit samples");
    // Must come before setActive, and process has to announce the same mode and sample size in its
    // data.
    ProcessSetup setup = {kOffline, kSample32, maxBlock, sampleRate};
    if (processor_->vtbl->setupProcessing(processor_, &setup) != kResultOk) return fail("setupProcessing failed");
    if (component_->vtbl->setActive(component_, 1) != kResultOk) return fail("setActive(true) failed");
    active_ = true;
    // Some plug-ins answer kNotImplemented here; that is no failure.
    processor_->vtbl->setProcessing(processor_, 1);
    // Set whatever the call answered, so stop always sends the matching setProcessing(0).
    processing_ = true;
    return true;
}

bool Vst3Instance::process(const float* in, float* out, int n, ParameterChanges* changes) {
    // The channels lie maxBlock_ floats apart, so a longer block would run into the next channel
    // or past the end. n may be 0, as in settle's flush.
    if (n > maxBlock_) return fail("block longer than the announced maximum");
    // The buffers outlive the block, so every input channel is written anew; otherwise old samples
    // would be heard again. A null in means silence on the main bus too.
    for (size_t b = 0; b < inBuses_.size(); b++)
        for (int c = 0; c < inBuses_[b].numChannels; c++) {
            float* dst = inPointers_[b][(size_t)c];
            if (b == 0 && in)
                std::memcpy(dst, in, sizeof(float) * (size_t)n);
            else
                std::memset(dst, 0, sizeof(float) * (size_t)n);
        }
    ProcessData data;
    // Whatever is not set below stays null: the plug-in gets no events, no process context and no
    // place for output parameter changes.
    std::memset(&data, 0, sizeof data);
    data.processMode = kOffline;
    data.symbolicSampleSize = kSample32;
    data.numSamples = n;
    data.numInputs = (int32)inBuses_.size();
    data.numOutputs = (int32)outBuses_.size();
    data.inputs = inBuses_.empty() ? nullptr : inBuses_.data();
    data.outputs = outBuses_.data();
    data.inputParameterChanges = changes ? changes->changes() : nullptr;
    if (processor_->vtbl->process(processor_, &data) != kResultOk) return fail("process failed");
    if (out) std::memcpy(out, outPointers_[0][0], sizeof(float) * (size_t)n);
    return true;
}

bool Vst3Instance::settle(ParameterChanges& changes) {
    // The flush needs a started instance, so it comes before stop. If it fails, the plug-in is
    // left active.
    if (changes.used > 0 && !process(nullptr, nullptr, 0, &changes)) return false;
    stop();
    // Runs the whole setup again, bus arrangements and new zeroed buffers included.
    return start(sampleRate_, maxBlock_);
}

void Vst3Instance::stop() {
    // The reverse of start's order. The flags make it harmless to call this twice or before
    // anything was created.
    if (processing_) processor_->vtbl->setProcessing(processor_, 0);
    processing_ = false;
    if (active_) component_->vtbl->setActive(component_, 0);
    active_ = false;
}

void Vst3Instance::close() {
    stop();
    // Only a separate controller was initialized on its own, so only that one is terminated here,
    // while the component still exists.
    if (controllerInitialized_) controller_->vtbl->terminate(controller_);
    controllerInitialized_ = false;
    releaseFace(controller_);
    // Another interface of the component, so its reference goes before the component is terminated
    // and finally released.
    releaseFace(processor_);
    if (componentInitialized_) component_->vtbl->terminate(component_);
    componentInitialized_ = false;
    releaseFace(component_);
    singleComponent_ = false;
    params_.clear();
}

const ParameterDescription* Vst3Instance::findParameter(const std::string& name) const {
    std::string wanted = lowerCase(name);
    // Names go before IDs: "7" finds a parameter titled 7 before the one with ID 7. Of equal names
    // the first in the controller's order wins.
    for (const auto& p : params_)
        if (lowerCase(p.title) == wanted || lowerCase(p.shortTitle) == wanted) return &p;
    // Compared as text, so "07" does not find ID 7.
    for (const auto& p : params_)
        if (std::to_string(p.info.id) == name) return &p;
    return nullptr;
}

// This and the next three methods use controller_ unchecked. An ID taken from parameters() implies
// a controller, as the list is empty without one.
double Vst3Instance::plainToNormalized(ParamID id, double plain) const {
    return controller_->vtbl->plainParamToNormalized(controller_, id, plain);
}

double Vst3Instance::normalizedToPlain(ParamID id, double normalized) const {
    return controller_->vtbl->normalizedParamToPlain(controller_, id, normalized);
}

std::string Vst3Instance::valueText(ParamID id, double normalized) const {
    String128 text;
    std::memset(text, 0, sizeof text);
    // "?" stands for a value the controller gives no text for.
    if (controller_->vtbl->getParamStringByValue(controller_, id, normalized, text) != kResultOk) return "?";
    return utf8FromUtf16(text, 128);
}

double Vst3Instance::normalized(ParamID id) const { return controller_->vtbl->getParamNormalized(controller_, id); }

void Vst3Instance::setNormalized(ParamID id, double normalized) {
    // Reaches the processor only through the changes given to process, not from here. Unlike the
    // reading methods it accepts a missing controller.
    if (controller_) controller_->vtbl->setParamNormalized(controller_, id, normalized);
}

bool Vst3Instance::getState(std::vector<uint8_t>& blob) {
    MemoryStream stream;
    if (component_->vtbl->getState(component_, stream.stream()) != kResultOk) return fail("getState failed");
    // Assigned only on success; after a failure the caller's blob keeps its old content.
    blob = stream.bytes;
    return true;
}

bool Vst3Instance::setState(const std::vector<uint8_t>& blob) {
    MemoryStream stream(blob);
    // The component goes first, so a state it refuses never reaches the controller.
    if (component_->vtbl->setState(component_, stream.stream()) != kResultOk)
        return fail("the plug-in refused the state (setState failed)");
    if (controller_ && !singleComponent_) {
        // A fresh stream, because the component has already read from the first one and moved its
        // position.
        MemoryStream again(blob);
        controller_->vtbl->setComponentState(controller_, again.stream());
    }
    describeParameters();
    return true;
}

void Vst3Instance::getControllerState(std::vector<uint8_t>& blob) {
    // Cleared first, so every way out without a state leaves it empty; savePreset then writes no
    // 'Cont' chunk.
    blob.clear();
    if (!controller_ || singleComponent_) return;
    MemoryStream stream;
    if (controller_->vtbl->getState(controller_, stream.stream()) == kResultOk) blob = stream.bytes;
}

bool Vst3Instance::setControllerState(const std::vector<uint8_t>& blob) {
    // Having no separate controller counts as success, so a preset with a 'Cont' chunk still loads
    // into a single-component effect.
    if (!controller_ || singleComponent_) return true;
    MemoryStream stream(blob);
    if (controller_->vtbl->setState(controller_, stream.stream()) != kResultOk)
        return fail("the controller refused its state (setState failed)");
    describeParameters();
    return true;
}
