// The LV2 loader's plug-in (lv2_plugin.cpp) and what a scan of it shows
// (lv2_info.cpp): an LV2 bundle read through lilv as an LV2 host reads it.
#pragma once

#include <lilv/lilv.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "loaded_plugin.h"
#include "lv2_hosting.h"
#include "non_copyable.h"

// A port's value as the host writes it: no unit, up to 7 digits.
std::string lv2NumberText(double v);
// What a host's scan shows of the bundle, on standard output.
bool lv2Info(const std::string& path, std::string& error);

enum class Lv2PortKind { audioIn, audioOut, controlIn, controlOut, other };

struct Lv2Port {
    uint32_t index = 0;
    Lv2PortKind kind = Lv2PortKind::other;
    std::string symbol, name, units;
    float minimum = 0, maximum = 1, defaultValue = 0;
    bool logarithmic = false, integer = false, toggled = false;
};

// A node lilv hands out for the caller to free.
struct OwnedNode : NonCopyable {
    LilvNode* node;
    explicit OwnedNode(LilvNode* n) : node(n) {}
    ~OwnedNode() { lilv_node_free(node); }
    operator const LilvNode*() const { return node; }
};

class Lv2Plugin : public LoadedPlugin {
public:
    ~Lv2Plugin() override {
        deactivate();
        instance_.cleanup();
        lilv_nodes_free(presetNodes_);
        if (world_) lilv_world_free(world_);
    }

    bool open(const std::string& path, const std::string& uri, std::string& error);
    // What a scan shows, on standard output.
    void print() const;

    const char* formatName() const override { return "LV2"; }
    std::string name() const override {
        OwnedNode n(lilv_plugin_get_name(plugin_));
        return n.node ? lilv_node_as_string(n) : uri_;
    }
    const std::vector<PluginParameter>& parameters() const override { return params_; }

    // The law a host applies to a control port: logarithmic where the port
    // says so, else linear, between its minimum and maximum.
    double toNormalized(uint32_t id, double plain) const override {
        const Lv2Port& p = ports_[id];
        double lo = p.minimum, hi = p.maximum;
        if (!(hi > lo)) return 0;
        if (p.logarithmic && lo > 0) return std::log(plain / lo) / std::log(hi / lo);
        return (plain - lo) / (hi - lo);
    }
    double toPlain(uint32_t id, double normalized) const override {
        const Lv2Port& p = ports_[id];
        double lo = p.minimum, hi = p.maximum;
        double plain = p.logarithmic && lo > 0 ? std::exp(normalized * std::log(hi / lo)) * lo
                                               : normalized * (hi - lo) + lo;
        if (p.toggled) plain = plain >= 0.5 * (lo + hi) ? hi : lo;
        if (p.integer) plain = std::round(plain);
        return std::min(hi, std::max(lo, plain));
    }
    std::string valueText(uint32_t id, double normalized) const override {
        return lv2NumberText((float)toPlain(id, normalized));
    }
    double normalized(uint32_t id) const override { return toNormalized(id, values_[id]); }

    bool activate(double sampleRate, int maxBlock) override;
    void deactivate() override {
        if (active_) instance_.deactivate();
        active_ = false;
    }
    // Activation starts the plug-in from rest, and its first run with
    // samples settles on the controls' values (an empty run settles nothing):
    // one sample of silence takes them, so that the first block glides from
    // them to any value it brings, as a VST 3 processor glides from the
    // values of its flush block. From rest, silence leaves a filter at rest.
    bool settle(const std::vector<ParameterPoint>& values) override {
        if (!instance_.handle) return fail("the plug-in is not instantiated");
        for (const auto& v : values) values_[v.id] = (float)toPlain(v.id, v.normalized);
        deactivate();
        instance_.activate();
        active_ = true;
        for (auto& buffer : audio_) std::fill(buffer.begin(), buffer.end(), 0.0f);
        instance_.run(1);
        return true;
    }
    bool process(const float* in, float* out, int n, const std::vector<ParameterPoint>& points) override;
    // Two audio ports each way make a stereo plug-in.
    int channels() const override { return audioIns_.size() == 2 && audioOuts_.size() == 2 ? 2 : 1; }
    bool processChannels(const float* const* in, float* const* out, int n,
                         const std::vector<ParameterPoint>& points) override;

    bool loadPreset(const std::string& label, std::string& error) override;
    bool hasState() const override { return false; }
    bool getState(std::vector<uint8_t>&, std::string& error) override { return noState(error); }
    bool setState(const std::vector<uint8_t>&, std::string& error) override { return noState(error); }
    bool savePreset(const std::string&, std::string&, std::string& error) override {
        error = "preset save writes VST 3 presets (.vstpreset); an LV2 bundle's presets are pset:Preset resources "
                "of its Turtle, chosen by label with --preset";
        return false;
    }

private:
    bool noState(std::string& error) const {
        error = path_ + ": an LV2 plug-in's control ports are its state, and this host keeps no other: give "
                "values with --set or a preset's label with --preset";
        return false;
    }
    bool readPorts(std::string& error);
    // One run: in[c] to the c-th audio input (silence past inCount), the
    // c-th audio output to out[c] (up to outCount), the points as process says.
    bool run(const float* const* in, int inCount, float* const* out, int outCount, int n,
             const std::vector<ParameterPoint>& points);
    // The bundle's presets of this plug-in: resource and label.
    std::vector<std::pair<const LilvNode*, std::string>> presets() const;
    std::string presetLabels() const;

    std::string path_, uri_;
    std::string folder_, moduleFile_;  // absolute
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    LilvNodes* presetNodes_ = nullptr;
    // The module loads at the first activation, as a host instantiates.
    Lv2Module module_;
    Lv2Handle instance_;
    double instanceRate_ = 0;
    bool active_ = false;
    int maxBlock_ = 0;
    std::vector<Lv2Port> ports_;
    std::vector<PluginParameter> params_;
    std::vector<float> values_;  // every control port's value, by index
    std::vector<std::vector<float>> audio_;  // every audio port's buffer, by index
    // The audio ports' indexes each way in channel order: the port
    // designated left (pg:left) first, then right, then the others by index.
    std::vector<uint32_t> audioIns_, audioOuts_;
    std::vector<float> pending_;  // values in force from the next block, NaN for none
};
