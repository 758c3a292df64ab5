// The CLAP loader: a .clap module (a shared library on Linux and Windows, a
// bundle folder on macOS) loaded and entered once (clap_entry's init, the
// plug-in factory), one plug-in created and initialized, and driven in the
// order CLAP allows: activate, start_processing, process..., stop_processing,
// deactivate, destroy. Values are plain, as CLAP gives them; the host's
// normalized value is linear over the parameter's range, as a CLAP host
// draws an automation lane. Every point of a block goes in as a parameter
// value event at its own sample. State is the state extension's bytes.
// Presets are the module's own, as a CLAP host's browser finds them: indexed
// through its preset-discovery factory, picked by name and loaded by their
// load key through the instance's preset-load extension.
//
// The host runs everything on one thread and says which thread each call is
// on by its role: process, start_processing and stop_processing run as the
// audio thread, everything else as the main thread. What the plug-in calls
// back is answered by hostkit's ClapHostSide, the tests' strict host's too;
// a call on the wrong thread, during create_plugin or outside activate
// where the format ties it there, fails the render with a message.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "clap/clap_abi.h"
#include "clap_hosting.h"
#include "files.h"
#include "loaded_plugin.h"
#include "module_cpu.h"
#include "paths.h"
#include "text.h"

namespace {


// The extension alone decides here. Nothing is opened until ClapPlugin::open, clapInfo or
// loadClapPlugins loads the module, so a claimed path can still turn out not to load.
bool claimsClap(const std::string& path) { return hasExtension(path, ".clap"); }

// Seven significant digits, without trailing zeros: 44100 gives "44100" and one third gives
// "0.3333333". The longest such text, with sign and exponent, is well under the 32 bytes.
std::string numberText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", v);
    return text;
}

// A descriptor's optional strings may be null, and building a std::string from null is undefined,
// so they pass through here and come out empty.
std::string text(const char* s) { return s ? s : ""; }

// One plug-in instance together with the module it came from. open must succeed before the other
// calls. After that active_ and processing_ say how far the plug-in has been brought up, and
// activate, deactivate, settle and mainPoint move it between those states. Calls that run as the
// audio thread are bracketed by a change of side_.role, and mainPoint afterwards collects what the
// plug-in asked for or broke.
class ClapPlugin : public LoadedPlugin {
public:
    ~ClapPlugin() override {
        // plugin_ is null when open failed before or during init. In the other cases processing
        // and activation have to end before destroy. module_ is a member, so it is torn down after
        // this body and the plug-in's code is still there for these calls.
        if (!plugin_) return;
        deactivate();
        plugin_->destroy(plugin_);
    }

    bool open(const std::string& path, const std::string& id, std::string& error) {
        path_ = withoutTrailingSlashes(path);
        if (!module_.open(path_, error)) return false;
        std::vector<const clap_plugin_descriptor_t*> offered = module_.descriptors();
        if (offered.empty()) {
            error = path_ + "'s plug-in factory offers no plug-in";
            return false;
        }
        // An empty id takes the first plug-in offered. Otherwise the first one whose id matches is
        // taken, and a later duplicate is ignored.
        for (const clap_plugin_descriptor_t* d : offered)
            if (!descriptor_ && (id.empty() || id == d->id)) descriptor_ = d;
        if (!descriptor_) {
            std::string list;
            for (const clap_plugin_descriptor_t* d : offered) list += (list.empty() ? "" : ", ") + std::string(d->id);
            error = path_ + " has no plug-in " + id + "; it offers: " + list;
            return false;
        }
        // The name is used in messages and by name(). A null or empty one falls back to the id, so
        // messages still say which plug-in they mean.
        side_.pluginName = text(descriptor_->name).empty() ? descriptor_->id : descriptor_->name;
        side_.creating = true;
        // The plug-in is handed the address of side_.host, so this object must stay where it is
        // from here until destroy. The creating flag marks the calls the plug-in makes back during
        // create_plugin, where the host side judges them differently.
        plugin_ = module_.factory->create_plugin(module_.factory, &side_.host, descriptor_->id);
        side_.creating = false;
        if (!plugin_) {
            error = path_ + ": create_plugin refused " + descriptor_->id;
            return false;
        }
        if (!plugin_->init(plugin_)) {
            // A created plug-in has to be destroyed even when init refuses. Clearing plugin_ keeps
            // the destructor from destroying it a second time.
            plugin_->destroy(plugin_);
            plugin_ = nullptr;
            error = path_ + ": the plug-in " + descriptor_->id + " refused init";
            return false;
        }
        initialized_ = true;
        // Extensions may be asked for from init onwards, not before. A null answer means the
        // plug-in lacks the extension, and the methods that use these pointers test for that.
        params_ = (const clap_plugin_params_t*)plugin_->get_extension(plugin_, CLAP_EXT_PARAMS);
        state_ = (const clap_plugin_state_t*)plugin_->get_extension(plugin_, CLAP_EXT_STATE);
        ports_ = (const clap_plugin_audio_ports_t*)plugin_->get_extension(plugin_, CLAP_EXT_AUDIO_PORTS);
        // readPorts writes its reason to error, while mainPoint without an argument leaves its
        // reason in error_, so an empty error here means the second one failed. The plug-in stays
        // in plugin_ and the destructor ends it.
        if (!readPorts(error) || !mainPoint()) {
            if (error.empty()) error = error_;
            return false;
        }
        describe();
        return true;
    }

    const char* formatName() const override { return "CLAP"; }
    std::string name() const override { return side_.pluginName; }
    const std::vector<PluginParameter>& parameters() const override { return parameters_; }
    const clap_plugin_descriptor_t* descriptor() const { return descriptor_; }

    // Linear and not clamped: on a range of 0 to 10 a plain 5 gives 0.5 and a plain 12 gives 1.2.
    // An unknown id gives 0.
    double toNormalized(uint32_t id, double plain) const override {
        const PluginParameter* p = byId(id);
        // Written as a negated comparison so that an empty range, a reversed one and one with a
        // NaN bound all give 0 instead of a division by zero or nonsense.
        if (!p || !(p->maximum > p->minimum)) return 0;
        return (plain - p->minimum) / (p->maximum - p->minimum);
    }
    // The inverse of toNormalized, but held to the range. On a range of 20 to 20000, 0.5 becomes
    // 0.5 * 19980 + 20 = 10010.
    double toPlain(uint32_t id, double normalized) const override {
        const PluginParameter* p = byId(id);
        if (!p) return 0;
        // The ends return the stored bounds themselves, so scaling can't leave the result a
        // rounding error away from the minimum or maximum.
        if (normalized <= 0) return p->minimum;
        if (normalized >= 1) return p->maximum;
        double plain = normalized * (p->maximum - p->minimum) + p->minimum;
        // A stepped parameter takes whole values: on 0 to 3, 0.5 scales to 1.5 and rounds to 2.
        // Rounding can pass a bound that isn't whole, as 2.574 becomes 3 on a range of 0 to 2.6,
        // so the clamp comes after it and returns 2.6.
        if (stepped(id)) plain = std::round(plain);
        return std::min(p->maximum, std::max(p->minimum, plain));
    }
    // The plug-in's own text, without the unit it appends.
    std::string valueText(uint32_t id, double normalized) const override {
        // With the unit "Hz", "440 Hz" has its last three characters compared with " Hz" and is
        // cut to "440". Text that is nothing but the space and the unit is left alone, so the
        // result can't be cut to nothing, and text in another unit stays whole.
        std::string t = pluginText(id, toPlain(id, normalized));
        const PluginParameter* p = byId(id);
        if (p && !p->units.empty() && t.size() > p->units.size() + 1 &&
            t.compare(t.size() - p->units.size() - 1, std::string::npos, " " + p->units) == 0)
            t.resize(t.size() - p->units.size() - 1);
        return t;
    }
    // Asks the plug-in for its current value instead of keeping a copy, so changes made by a
    // preset, a state or the plug-in itself show up. Without the params extension, or when the
    // plug-in refuses the id, the answer is 0.
    double normalized(uint32_t id) const override {
        double v = 0;
        if (!params_ || !params_->get_value(plugin_, id, &v)) return 0;
        return toNormalized(id, v);
    }

    bool activate(double sampleRate, int maxBlock) override {
        // Activating an active plug-in breaks CLAP's order, so any earlier activation is ended
        // first. Calling this twice in a row, or with a new rate, is therefore allowed.
        deactivate();
        rate_ = sampleRate;
        maxBlock_ = std::max(1, maxBlock);
        // The channel buffers get their full length here, before processing, and run then uses the
        // first n samples of them. Reallocation can move them, so the pointers handed to the
        // plug-in are renewed by bindBuffers in run.
        for (auto& port : outputs_) port.assign(port.size(), std::vector<float>((size_t)maxBlock_, 0.0f));
        for (auto& port : inputs_) port.assign(port.size(), std::vector<float>((size_t)maxBlock_, 0.0f));
        side_.activating = true;
        // The smallest block is declared as 1 and the largest as maxBlock_, which is the range run
        // enforces on n.
        bool ok = plugin_->activate(plugin_, sampleRate, 1, (uint32_t)maxBlock_);
        side_.activating = false;
        if (!mainPoint()) return false;
        if (!ok) return fail(path_ + ": the plug-in refused to activate at " + numberText(sampleRate) + " Hz");
        active_ = true;
        // start_processing belongs to the audio thread. The role goes back to main before
        // mainPoint, because that may call on_main_thread.
        side_.role = ClapHostSide::Role::audio;
        processing_ = plugin_->start_processing(plugin_);
        side_.role = ClapHostSide::Role::main;
        if (!mainPoint()) return false;
        if (!processing_) return fail(path_ + ": the plug-in refused start_processing");
        return true;
    }

    void deactivate() override {
        // The two flags are tested separately because a plug-in can be active without processing,
        // as after a refused start_processing. With neither set this calls nothing on the plug-in
        // but mainPoint, which answers requests still waiting.
        if (processing_) {
            side_.role = ClapHostSide::Role::audio;
            plugin_->stop_processing(plugin_);
            side_.role = ClapHostSide::Role::main;
            processing_ = false;
        }
        if (active_) plugin_->deactivate(plugin_);
        active_ = false;
        mainPoint();
    }

    // The values go in through params flush while the plug-in is inactive;
    // the activation after it starts the filter settled on them (and on any
    // state loaded before), as a song opens.
    bool settle(const std::vector<ParameterPoint>& values) override {
        // An earlier activate has to have succeeded, since its rate and block size are the ones
        // used again below.
        if (!active_) return fail("the plug-in is not active");
        if (!values.empty() && !params_) return fail(path_ + ": the plug-in has no params extension to take values");
        double rate = rate_;
        int maxBlock = maxBlock_;
        // This comes before setEvents because the mainPoint inside it may answer a flush request,
        // which empties events_. The other way round the values could be lost before the flush
        // that should carry them.
        deactivate();
        if (!values.empty()) {
            setEvents(values);
            ClapOutputEvents out;
            // What the plug-in writes to out is received and dropped, as nothing reads the list
            // afterwards.
            params_->flush(plugin_, events_.in(), &out.list);
            if (!mainPoint()) return false;
        }
        return activate(rate, maxBlock);
    }

    bool process(const float* in, float* out, int n, const std::vector<ParameterPoint>& points) override {
        // Mono even on a wider plug-in: the signal goes to channel 0, the other input channels get
        // silence, and output channel 0 is what comes back.
        const float* ins[1] = {in};
        float* outs[1] = {out};
        return run(ins, 1, outs, 1, n, points);
    }

    // A main port of two channels each way makes a stereo plug-in.
    int channels() const override {
        // inputs_ may be empty, so that is tested first. outputs_[0] needs no such test, because
        // readPorts refuses a plug-in without an output port.
        return !inputs_.empty() && inputs_[0].size() == 2 && outputs_[0].size() == 2 ? 2 : 1;
    }
    bool processChannels(const float* const* in, float* const* out, int n,
                         const std::vector<ParameterPoint>& points) override {
        return run(in, channels(), out, channels(), n, points);
    }

    // One process call: in[c] to channel c of the first input port (silence
    // past inCount and in other ports), channel c of the first output port
    // to out[c] (up to outCount).
    bool run(const float* const* in, int inCount, float* const* out, int outCount, int n,
             const std::vector<ParameterPoint>& points) {
        if (!processing_) return fail("the plug-in is not processing");
        // The buffers hold maxBlock_ samples and the plug-in was promised no more than that in
        // activate, so a longer block is refused, not split.
        if (n < 1 || n > maxBlock_) return fail("block of " + std::to_string(n) + " samples outside 1.." +
                                                std::to_string(maxBlock_));
        setEvents(points);
        for (size_t p = 0; p < inputs_.size(); p++)
            for (size_t c = 0; c < inputs_[p].size(); c++) {
                // Input is copied into the host's own buffers before the plug-in runs, and out is
                // written after it, so a caller may pass the same memory for both. A null in[c]
                // counts as silence.
                const float* signal = p == 0 && (int)c < inCount ? in[c] : nullptr;
                for (int i = 0; i < n; i++) inputs_[p][c][(size_t)i] = signal ? signal[i] : 0.0f;
            }
        // Clearing the outputs first means a channel the plug-in doesn't write comes back silent,
        // not with the last block's samples.
        for (auto& port : outputs_)
            for (auto& channel : port) std::fill(channel.begin(), channel.begin() + n, 0.0f);
        bindBuffers();
        clap_process_t record{};
        // Counts the samples of all process calls since the object was made. activate doesn't
        // reset it, so it keeps rising over a settle or a restart.
        record.steady_time = steadyTime_;
        record.frames_count = (uint32_t)n;
        record.audio_inputs = inputBuffers_.empty() ? nullptr : inputBuffers_.data();
        record.audio_outputs = outputBuffers_.data();
        record.audio_inputs_count = (uint32_t)inputBuffers_.size();
        record.audio_outputs_count = (uint32_t)outputBuffers_.size();
        record.in_events = events_.in();
        ClapOutputEvents outEvents;
        record.out_events = &outEvents.list;
        side_.role = ClapHostSide::Role::audio;
        clap_process_status status = plugin_->process(plugin_, &record);
        side_.role = ClapHostSide::Role::main;
        // Moved on before the status is looked at, so the error message subtracts n to name the
        // block's first sample: after two blocks of 512, a failure in the third reports sample
        // 1024.
        steadyTime_ += n;
        if (status == CLAP_PROCESS_ERROR)
            return fail(path_ + ": process returned CLAP_PROCESS_ERROR at sample " + std::to_string(steadyTime_ - n));
        // A null out[c] skips that channel, and a channel past the port's own count leaves the
        // caller's buffer untouched. After a process error nothing is copied.
        for (size_t c = 0; c < outputs_[0].size() && (int)c < outCount; c++)
            if (out[c]) std::copy(outputs_[0][c].begin(), outputs_[0][c].begin() + n, out[c]);
        return mainPoint();
    }

    // The preset of that name among the module's presets for this plug-in,
    // loaded by the key its provider reported; the plug-in's refusal is what
    // it told the host's preset-load on_error.
    bool loadPreset(const std::string& name, std::string& error) override {
        std::vector<ClapIndexedPreset> offered;
        if (!presets(offered, error)) return false;
        const ClapIndexedPreset* chosen = nullptr;
        // Names needn't be unique: the first preset with the name wins, in the order the indexer
        // lists them.
        for (const ClapIndexedPreset& p : offered)
            if (!chosen && p.name == name) chosen = &p;
        if (!chosen) {
            std::string names;
            for (const ClapIndexedPreset& p : offered) names += (names.empty() ? "\"" : ", \"") + p.name + "\"";
            error = "no preset '" + name + "' in " + path_ + "; expected the name of one of its presets: " +
                    (names.empty() ? "(it has none)" : names) +
                    (hasExtension(name, ".vstpreset") ? " (a .vstpreset file is for a VST 3 bundle)" : "");
            return false;
        }
        return loadIndexed(*chosen, error);
    }

    // The module's presets that name this plug-in, as its preset-discovery
    // factory reports them; none when it has no such factory.
    bool presets(std::vector<ClapIndexedPreset>& out, std::string& error) {
        out.clear();
        // Having no preset-discovery factory is a normal case and not an error: the list is empty
        // and the result is true.
        if (!clapPresetDiscoveryFactoryOf(module_.entry)) return true;
        ClapPresetIndexer indexer;
        if (!indexer.index(module_.entry, error)) {
            error = path_ + ": " + error;
            return false;
        }
        // A broken rule fails the listing even when indexing succeeded, so presets from a
        // misbehaving provider aren't offered.
        if (!indexer.violations.empty()) {
            error = path_ + "'s preset provider broke a CLAP rule: " + indexer.violations.front();
            return false;
        }
        // A preset can list several plug-in ids, each paired with a plug-in format. The break adds
        // it once even when it names this plug-in twice.
        for (const ClapIndexedPreset& p : indexer.presets)
            for (const auto& id : p.pluginIds)
                if (id.first == "clap" && id.second == descriptor_->id) {
                    out.push_back(p);
                    break;
                }
        return true;
    }

    bool loadIndexed(const ClapIndexedPreset& preset, std::string& error) {
        const clap_plugin_preset_load_t* load = clapPresetLoadOf(plugin_);
        if (!load || !load->from_location) {
            error = path_ + ": the plug-in has no preset-load extension to load \"" + preset.name + "\"";
            return false;
        }
        // Earlier loads may have left reports, so their number is noted first, and a refusal
        // quotes only what was added by this call. With 3 reports before and 5 after, entries 3
        // and 4 are looked at.
        const size_t before = side_.presetReports().size();
        // Null stands for "none given" and is different from an empty string here, so the flags
        // decide what is passed and not the emptiness of the text.
        bool ok = load->from_location(plugin_, preset.where.kind,
                                      preset.where.hasLocation ? preset.where.location.c_str() : nullptr,
                                      preset.hasKey ? preset.key.c_str() : nullptr);
        if (!mainPoint(error)) return false;
        if (!ok) {
            const std::vector<ClapHostSide::PresetReport> reports = side_.presetReports();
            // The last failure reported during the call is the one quoted. Without a report the
            // message ends after the load key.
            std::string why;
            for (size_t i = before; i < reports.size(); i++)
                if (!reports[i].loaded) why = reports[i].message;
            error = path_ + ": the plug-in refused to load preset \"" + preset.name + "\" (load key " + preset.key +
                    (why.empty() ? ")" : "): " + why);
            return false;
        }
        return true;
    }

    bool hasState() const override { return state_ != nullptr; }
    // blob is replaced only when the save succeeded and no rule was broken; on failure the caller
    // keeps what it had.
    bool getState(std::vector<uint8_t>& blob, std::string& error) override {
        if (!state_) return noState(error);
        ClapOutStream s;
        bool ok = state_->save(plugin_, &s.stream);
        if (!mainPoint(error)) return false;
        if (!ok) {
            error = path_ + ": the plug-in's state save failed";
            return false;
        }
        blob = s.bytes;
        return true;
    }
    // The bytes go in as they are, with no check here of which plug-in wrote them; accepting or
    // refusing them is up to the plug-in. A settle afterwards activates it afresh on the loaded
    // state.
    bool setState(const std::vector<uint8_t>& blob, std::string& error) override {
        if (!state_) return noState(error);
        ClapInStream s(blob);
        bool ok = state_->load(plugin_, &s.stream);
        if (!mainPoint(error)) return false;
        if (!ok) {
            error = path_ + ": the plug-in refused the state (" + std::to_string(blob.size()) + " bytes)";
            return false;
        }
        return true;
    }
    bool savePreset(const std::string&, std::string&, std::string& error) override {
        error = "preset save writes VST 3 presets (.vstpreset) of a VST 3 class; a CLAP plug-in's state is saved "
                "with render --state-out";
        return false;
    }

    // What a scan shows of this plug-in, on standard output.
    void print();

private:
    bool noState(std::string& error) const {
        error = path_ + ": the plug-in has no state extension";
        return false;
    }

    const PluginParameter* byId(uint32_t id) const {
        for (const auto& p : parameters_)
            if (p.id == id) return &p;
        return nullptr;
    }
    // flags_ runs parallel to parameters_, so the index found in one is used in the other. An
    // unknown id counts as not stepped.
    bool stepped(uint32_t id) const {
        for (size_t i = 0; i < parameters_.size(); i++)
            if (parameters_[i].id == id) return (flags_[i] & CLAP_PARAM_IS_STEPPED) != 0;
        return false;
    }
    // Falls back to the bare number when the plug-in has no params extension or declines to write
    // the text. The bounded read through fieldText doesn't depend on the plug-in ending the buffer
    // with a zero.
    std::string pluginText(uint32_t id, double plain) const {
        char buffer[CLAP_NAME_SIZE] = {};
        if (params_ && params_->value_to_text(plugin_, id, plain, buffer, sizeof buffer))
            return fieldText(buffer, sizeof buffer);
        return numberText(plain);
    }

    // The points as value events in time order (one parameter's points keep
    // their order), plain values.
    void setEvents(const std::vector<ParameterPoint>& points) {
        // Sorts a copy, since the caller's list is const. Negative offsets count as 0 in the
        // comparison as well as in the event: offsets 5, -3, 0 go in as 0 (the -3), 0, 5, with the
        // equal two in the order given.
        std::vector<ParameterPoint> inOrder = points;
        std::stable_sort(inOrder.begin(), inOrder.end(), [](const ParameterPoint& a, const ParameterPoint& b) {
            return std::max(0, a.offset) < std::max(0, b.offset);
        });
        events_.clear();
        for (const auto& p : inOrder) events_.value((uint32_t)std::max(0, p.offset), toPlain(p.id, p.normalized), p.id);
    }

    // The ports: the first input's channels take the signal (channel 0 alone
    // for a mono render), others silence; the first output's come back.
    bool readPorts(std::string& error) {
        // A missing audio-ports extension counts as no ports in either direction, so such a
        // plug-in is refused below for having no output.
        auto count = [&](bool input) { return ports_ && ports_->count ? ports_->count(plugin_, input) : 0u; };
        // Inputs first (1), then outputs (0), the two directions the extension tells apart with a
        // bool.
        for (int input = 1; input >= 0; input--) {
            uint32_t n = count(input != 0);
            for (uint32_t i = 0; i < n; i++) {
                clap_audio_port_info_t info{};
                if (!ports_->get(plugin_, i, input != 0, &info)) {
                    error = path_ + ": audio-ports get refused " + (input ? "input" : "output") + " port " +
                            std::to_string(i);
                    return false;
                }
                (input ? inputs_ : outputs_).emplace_back(std::max(1u, info.channel_count));
            }
        }
        if (outputs_.empty()) {
            error = path_ + ": the plug-in " + descriptor_->id + " has no audio output port; expected at least one";
            return false;
        }
        // One sample per channel is a placeholder that gives the pointers something to point at;
        // activate sets the real length.
        for (auto& port : outputs_) port.assign(port.size(), std::vector<float>(1, 0.0f));
        for (auto& port : inputs_) port.assign(port.size(), std::vector<float>(1, 0.0f));
        // Port and channel counts are fixed from here on. The buffer records keep pointers into
        // these inner vectors, so later code may change the addresses stored in them but must not
        // resize them.
        inputPointers_.assign(inputs_.size(), {});
        outputPointers_.assign(outputs_.size(), {});
        inputBuffers_.assign(inputs_.size(), clap_audio_buffer_t{});
        outputBuffers_.assign(outputs_.size(), clap_audio_buffer_t{});
        for (size_t p = 0; p < inputs_.size(); p++) {
            inputPointers_[p].assign(inputs_[p].size(), nullptr);
            inputBuffers_[p].channel_count = (uint32_t)inputs_[p].size();
        }
        for (size_t p = 0; p < outputs_.size(); p++) {
            outputPointers_[p].assign(outputs_[p].size(), nullptr);
            outputBuffers_[p].channel_count = (uint32_t)outputs_[p].size();
        }
        bindBuffers();
        return true;
    }
    // Points the CLAP records at the sample buffers: record to channel pointer array to samples.
    // It has to run again after activate has reallocated the samples, and run does so for each
    // block. Only data32 is set, so audio is passed in single precision.
    void bindBuffers() {
        for (size_t p = 0; p < inputs_.size(); p++) {
            for (size_t c = 0; c < inputs_[p].size(); c++) inputPointers_[p][c] = inputs_[p][c].data();
            inputBuffers_[p].data32 = inputPointers_[p].data();
        }
        for (size_t p = 0; p < outputs_.size(); p++) {
            for (size_t c = 0; c < outputs_[p].size(); c++) outputPointers_[p][c] = outputs_[p][c].data();
            outputBuffers_[p].data32 = outputPointers_[p].data();
        }
    }

    // The parameters as the params extension gives them; the unit is what
    // the plug-in's text puts after the number.
    void describe() {
        parameters_.clear();
        flags_.clear();
        uint32_t n = params_ && params_->count ? params_->count(plugin_) : 0;
        for (uint32_t i = 0; i < n; i++) {
            clap_param_info_t info{};
            // A parameter the plug-in won't describe is left out of both lists, which keeps
            // parameters_ and flags_ in step. Their indexes can then differ from the plug-in's
            // own, so parameters are looked up by id.
            if (!params_->get_info(plugin_, i, &info)) continue;
            PluginParameter p;
            p.id = info.id;
            p.name = fieldText(info.name, sizeof info.name);
            p.shortName = fieldText(info.module, sizeof info.module);
            p.minimum = info.min_value;
            p.maximum = info.max_value;
            p.defaultValue = info.default_value;
            // The text of the default value shows the unit. "1000 Hz" splits at its last space,
            // "1000" reads as a number to its end, and the unit is "Hz". In "Low pass" the part
            // before the space isn't a number, so there is no unit.
            std::string t = pluginText(info.id, info.default_value);
            size_t space = t.find_last_of(' ');
            char* end = nullptr;
            if (space != std::string::npos) {
                std::string number = t.substr(0, space);
                std::strtod(number.c_str(), &end);
                if (end && *end == 0 && !number.empty()) p.units = t.substr(space + 1);
            }
            parameters_.push_back(p);
            flags_.push_back(info.flags);
        }
        mainPoint();
    }

    // Back on the main thread after a call into the plug-in: a rule it broke
    // fails the run; what it asked for is answered now, as CLAP allows.
    bool mainPoint() {
        std::string error;
        if (mainPoint(error)) return true;
        return fail(error);
    }
    bool mainPoint(std::string& error) {
        // Answering one request can raise another, so each pass handles one and looks again. The
        // limit of 16 keeps a plug-in that asks anew each time from holding the host here forever,
        // and a broken rule ends the loop at once.
        for (int round = 0; round < 16 && side_.violations == 0; round++) {
            if (side_.callbackRequested) {
                // Cleared before the call, so that a new request made inside on_main_thread is
                // kept for the next pass.
                side_.callbackRequested = false;
                side_.callbacks++;
                plugin_->on_main_thread(plugin_);
                continue;
            }
            // On the main thread a flush is allowed only while the plug-in is inactive. When
            // active, the request stays set, and process calls exchange parameter events in the
            // meantime.
            if (side_.flushRequested && !active_ && params_ && initialized_) {
                side_.flushRequested = false;
                std::vector<ParameterPoint> none;
                // Empties events_, so the plug-in gets no input and can only report its own
                // changes.
                setEvents(none);
                ClapOutputEvents out;
                params_->flush(plugin_, events_.in(), &out.list);
                continue;
            }
            // A request made while the plug-in isn't processing stays set until a later pass finds
            // it processing, such as the one at the end of activate.
            if (side_.restartRequested && processing_) {
                side_.restartRequested = false;
                side_.restarts++;
                std::fprintf(stderr, "plughost: %s asked for a restart; deactivated and activated again at sample %lld\n",
                             side_.pluginName.c_str(), (long long)steadyTime_);
                side_.role = ClapHostSide::Role::audio;
                // The full way down and up in CLAP's order, with the role switched for the two
                // processing calls. It repeats the steps instead of calling activate, which would
                // come back into mainPoint in the middle.
                plugin_->stop_processing(plugin_);
                side_.role = ClapHostSide::Role::main;
                plugin_->deactivate(plugin_);
                side_.activating = true;
                bool ok = plugin_->activate(plugin_, rate_, 1, (uint32_t)maxBlock_);
                side_.activating = false;
                side_.role = ClapHostSide::Role::audio;
                // start_processing is skipped when activation failed. active_ and processing_ then
                // record how far it got, so a later deactivate undoes just that much.
                processing_ = ok && plugin_->start_processing(plugin_);
                side_.role = ClapHostSide::Role::main;
                active_ = ok;
                if (!processing_) side_.violation("the plug-in refused to activate again after its restart request");
                continue;
            }
            break;
        }
        // All messages go into one error, the first introduced by the plug-in's name and the
        // others after semicolons.
        const std::vector<std::string> violations = side_.violationMessages();
        if (violations.empty()) return true;
        error = side_.pluginName + " broke a CLAP rule: " + violations.front();
        for (size_t i = 1; i < violations.size(); i++) error += "; " + violations[i];
        return false;
    }

    std::string path_;
    // Declared before the pointers below, which point into the loaded module and are of no use
    // once it is closed.
    ClapModule module_;
    // Holds the host struct the plug-in calls back through, and the requests and violations that
    // mainPoint reads. byRole makes it judge threads by side_.role, as there is just one real
    // thread.
    ClapHostSide side_{"plughost", ClapHostSide::Threads::byRole};
    const clap_plugin_descriptor_t* descriptor_ = nullptr;
    const clap_plugin_t* plugin_ = nullptr;
    const clap_plugin_params_t* params_ = nullptr;
    const clap_plugin_state_t* state_ = nullptr;
    const clap_plugin_audio_ports_t* ports_ = nullptr;
    bool initialized_ = false, active_ = false, processing_ = false;
    double rate_ = 0;
    int maxBlock_ = 1;
    // In samples; the position given to the plug-in and used in messages.
    int64_t steadyTime_ = 0;
    std::vector<PluginParameter> parameters_;
    std::vector<uint32_t> flags_;
    // Shared by run, settle and the flush in mainPoint, so it has to be filled right before the
    // call that reads it, with no mainPoint in between.
    ClapEventList events_;
    std::vector<std::vector<std::vector<float>>> inputs_, outputs_;  // port, channel, samples
    std::vector<std::vector<float*>> inputPointers_, outputPointers_;
    std::vector<clap_audio_buffer_t> inputBuffers_, outputBuffers_;
};

// Joins the names of the set bits in the table's order, as in "stepped, automatable". Bits the
// table doesn't know are left out, and no known bit gives "none".
std::string flagText(uint32_t flags) {
    static const std::pair<uint32_t, const char*> names[] = {
        {CLAP_PARAM_IS_STEPPED, "stepped"},         {CLAP_PARAM_IS_PERIODIC, "periodic"},
        {CLAP_PARAM_IS_HIDDEN, "hidden"},           {CLAP_PARAM_IS_READONLY, "read-only"},
        {CLAP_PARAM_IS_BYPASS, "bypass"},           {CLAP_PARAM_IS_AUTOMATABLE, "automatable"},
        {CLAP_PARAM_IS_MODULATABLE, "modulatable"}, {CLAP_PARAM_REQUIRES_PROCESS, "requires process"}};
    std::string out;
    for (const auto& n : names)
        if (flags & n.first) out += (out.empty() ? "" : ", ") + std::string(n.second);
    return out.empty() ? "none" : out;
}

// Needs an opened, inactive plug-in. It also changes the plug-in: the presets are loaded one after
// another, so the last one that loaded stays in place for the activation at the end.
void ClapPlugin::print() {
    const clap_plugin_descriptor_t* d = descriptor_;
    std::printf("plug-in: %s\n  name:        %s\n  vendor:      %s\n  version:     %s\n  url:         %s\n"
                "  description: %s\n  features:   ",
                d->id, text(d->name).c_str(), text(d->vendor).c_str(), text(d->version).c_str(), text(d->url).c_str(),
                text(d->description).c_str());
    // The features are an array of strings ended by a null pointer; the array itself may be
    // missing too.
    for (const char* const* f = d->features; f && *f; f++) std::printf(" %s", *f);
    std::printf("\n");
    for (int input = 1; input >= 0; input--) {
        // Asks the plug-in again instead of using inputs_ and outputs_, which keep just the
        // channel counts and not the names, ids and flags shown here.
        uint32_t n = ports_ && ports_->count ? ports_->count(plugin_, input != 0) : 0;
        std::printf("  audio %s ports: %u\n", input ? "input" : "output", n);
        for (uint32_t i = 0; i < n; i++) {
            clap_audio_port_info_t info{};
            if (!ports_->get(plugin_, i, input != 0, &info)) continue;
            std::printf("    %u: \"%s\" (id %u), %u channel%s%s%s", i, fieldText(info.name, sizeof info.name).c_str(),
                        info.id, info.channel_count, info.channel_count == 1 ? "" : "s",
                        info.port_type ? (std::string(", ") + info.port_type).c_str() : "",
                        (info.flags & CLAP_AUDIO_PORT_IS_MAIN) ? ", main" : "");
            if (info.in_place_pair != CLAP_INVALID_ID) std::printf(", in place with %u", info.in_place_pair);
            std::printf("\n");
        }
    }
    std::printf("  parameters: %zu\n", parameters_.size());
    for (size_t i = 0; i < parameters_.size(); i++) {
        const PluginParameter& p = parameters_[i];
        std::string unit = p.units.empty() ? "" : " " + p.units;
        // The range and default are the plain numbers with the unit added; the quoted text is the
        // plug-in's own, which already carries its unit.
        std::printf("    \"%s\" (id %u, 0x%08x)%s\n      flags:   %s\n      range:   %s .. %s%s\n"
                    "      default: %s%s, text \"%s\"\n",
                    p.name.c_str(), p.id, p.id, p.units.empty() ? "" : (" [" + p.units + "]").c_str(),
                    flagText(flags_[i]).c_str(), numberText(p.minimum).c_str(), numberText(p.maximum).c_str(),
                    unit.c_str(), numberText(p.defaultValue).c_str(), unit.c_str(),
                    pluginText(p.id, p.defaultValue).c_str());
    }
    std::printf("  state: %s\n", state_ ? "yes" : "no");
    // Each preset as a host's browser lists it, and the values it loads.
    std::vector<ClapIndexedPreset> offered;
    std::string error;
    if (presets(offered, error)) {
        std::printf("  presets: %zu\n", offered.size());
        for (const ClapIndexedPreset& p : offered) {
            std::string values;
            // The values are read back from the plug-in after the load, so they show what the
            // preset really sets. One that fails to load gets its reason on its line, and the list
            // goes on.
            if (loadIndexed(p, error)) {
                for (const PluginParameter& param : parameters_) {
                    double v = 0;
                    if (params_ && params_->get_value(plugin_, param.id, &v))
                        values += (values.empty() ? "" : ", ") + param.name + " " + pluginText(param.id, v);
                }
            } else {
                values = "not loaded: " + error;
            }
            std::printf("    \"%s\" (load key %s%s): %s\n", p.name.c_str(), p.key.c_str(),
                        (p.flags & CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT) ? ", factory content" : "",
                        values.c_str());
        }
    } else {
        std::printf("  presets: none readable (%s)\n", error.c_str());
    }
    // A trial at a common rate and block size. A refusal is printed here and also stays in error_,
    // where clapInfo finds it.
    bool ok = activate(48000, 512);
    std::printf("  activates at 48000 Hz: %s\n", ok ? "yes" : ("no (" + error_ + ")").c_str());
    deactivate();
}

// The module's entry and factory, then each plug-in it offers.
bool clapInfo(const std::string& path, std::string& error) {
    std::string p = withoutTrailingSlashes(path);
    // The ids are copied as strings because the descriptors belong to the module, whose object
    // ends with the block below. Each ClapPlugin then opens the module for itself.
    std::vector<std::string> ids;
    {
        ClapModule module;
        if (!module.open(p, error)) return false;
        const clap_version_t v = module.entry->clap_version;
        std::printf("module:  %s\nentry:   clap_entry, CLAP %u.%u.%u\nfactory: " CLAP_PLUGIN_FACTORY_ID
                    ", %zu plug-in%s\n",
                    p.c_str(), v.major, v.minor, v.revision, module.descriptors().size(),
                    module.descriptors().size() == 1 ? "" : "s");
        // The preset providers and the places they declare.
        if (const clap_preset_discovery_factory_t* presets = clapPresetDiscoveryFactoryOf(module.entry)) {
            const uint32_t n = presets->count ? presets->count(presets) : 0;
            std::printf("factory: " CLAP_PRESET_DISCOVERY_FACTORY_ID ", %u preset provider%s\n", n, n == 1 ? "" : "s");
            ClapPresetIndexer indexer;
            std::string why;
            // Unreadable presets don't fail the info: the reason is printed, and so are the
            // locations declared up to then.
            if (!indexer.index(module.entry, why)) std::printf("  presets not readable: %s\n", why.c_str());
            for (const ClapPresetLocation& where : indexer.locations)
                std::printf("  location: \"%s\", %s%s\n", where.name.c_str(),
                            where.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN ? "built into the plug-in"
                                                                                 : ("files in " + where.location).c_str(),
                            (where.flags & CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT) ? ", factory content" : "");
        }
        for (const clap_plugin_descriptor_t* d : module.descriptors()) ids.push_back(d->id);
    }
    if (ids.empty()) {
        error = p + "'s plug-in factory offers no plug-in";
        return false;
    }
    for (const auto& id : ids) {
        ClapPlugin plugin;
        // The first plug-in that doesn't open ends the listing with its error; what was printed
        // for those before it stays.
        if (!plugin.open(p, id, error)) return false;
        plugin.print();
        // print returns nothing, so a broken rule or a refused activation during it is found
        // through the stored error and turns the whole info into a failure.
        if (!plugin.error().empty()) {
            error = plugin.error();
            return false;
        }
    }
    return true;
}

// Only the module knows its plug-ins.
BundleReading readClapPlugins(const std::string&, std::vector<std::string>&, std::string&) {
    return BundleReading::needsItsModule;
}

// The factory's plug-ins by name (their id where they have none), as a
// host's scan reads them: no plug-in is created.
bool loadClapPlugins(const std::string& path, std::vector<std::string>& names, std::string& error) {
    // Names are appended to what the caller passed in, and copied, so they outlast the module,
    // which is closed on return.
    ClapModule module;
    if (!module.open(withoutTrailingSlashes(path), error)) return false;
    for (const clap_plugin_descriptor_t* d : module.descriptors())
        names.push_back(text(d->name).empty() ? d->id : d->name);
    return true;
}

}  // namespace

// CLAP_PATH adds folders to the standard ones.
extern const PluginFormat clapFormat = {"CLAP",
                                        "a module NAME.clap (a file; on macOS a bundle folder NAME.clap)",
                                        claimsClap,
                                        openPluginAs<ClapPlugin>,
                                        clapInfo,
                                        "~/.clap:/usr/lib/clap",
                                        "CLAP_PATH",
                                        false,
                                        readClapPlugins,
                                        loadClapPlugins};
