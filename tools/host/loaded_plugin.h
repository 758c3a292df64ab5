// A loaded plug-in instance as render, response and presets see it, whatever
// its format: activated at a rate and a largest block, its parameters with
// names, units, ranges and defaults, values that take effect at a block's
// start, mono blocks in and out (stereo ones for a stereo plug-in), and its
// state where the format keeps one.
// Each format is one loader behind this face (vst3_plugin.cpp,
// lv2_plugin.cpp, clap_plugin.cpp); plugin_formats.cpp picks one by the
// path it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PluginParameter {
    uint32_t id = 0;        // the format's own: a VST 3 ParamID, an LV2 port index, a CLAP param id
    std::string name;       // VST 3: the title; LV2: the port's lv2:name
    std::string shortName;  // VST 3: the short title; LV2: the port's symbol
    std::string units;      // "Hz", "dB", ... or empty
    double minimum = 0, maximum = 1, defaultValue = 0;  // plain units
};

// A value for a parameter inside the next block, normalized (0..1 in the
// format's own law). Points of one parameter come in increasing offset.
struct ParameterPoint {
    uint32_t id = 0;
    int offset = 0;
    double normalized = 0;
};

class LoadedPlugin {
public:
    virtual ~LoadedPlugin() = default;

    // "VST 3", "LV2", "CLAP": for messages.
    virtual const char* formatName() const = 0;
    // The plug-in's name as its host shows it.
    virtual std::string name() const = 0;

    virtual const std::vector<PluginParameter>& parameters() const = 0;
    // By name or short name (case-insensitive), else by decimal id; null if none.
    const PluginParameter* findParameter(const std::string& name) const;
    virtual double toNormalized(uint32_t id, double plain) const = 0;
    virtual double toPlain(uint32_t id, double normalized) const = 0;
    // The value as the plug-in (or, where it has no text of its own, the
    // host) writes it, without units.
    virtual std::string valueText(uint32_t id, double normalized) const = 0;
    // The value in force now (after the last block or preset).
    virtual double normalized(uint32_t id) const = 0;

    // Ready to process blocks of up to maxBlock samples at sampleRate.
    virtual bool activate(double sampleRate, int maxBlock) = 0;
    virtual void deactivate() = 0;
    // The values (offset 0) and whatever state or preset was loaded take
    // effect before the first sample: the next block starts settled on
    // them, with no glide from earlier values and silent memory, as in a
    // DAW where values set while stopped have long settled.
    virtual bool settle(const std::vector<ParameterPoint>& values) = 0;
    // One mono block: `in` (null for silence) to every channel of the main
    // input, the first channel of the main output to `out` (may be null).
    // Each parameter's point at offset 0 is in force from the block's
    // start; where the format takes values at their sample (CLAP), every
    // point from its own; where it takes no values inside a block (LV2
    // reads a control once per run), its last point from the next block.
    virtual bool process(const float* in, float* out, int n, const std::vector<ParameterPoint>& points) = 0;
    // The channels of the main input and output: 2 for a stereo plug-in
    // (LV2: two audio ports each way; CLAP: a main port of two channels each
    // way), else 1.
    virtual int channels() const { return 1; }
    // One block of channels() channels each way, as process does one: in[c]
    // (null for silence) to channel c of the main input (LV2: the port
    // designated left, then right), channel c of the main output to out[c]
    // (may be null).
    virtual bool processChannels(const float* const* in, float* const* out, int n,
                                 const std::vector<ParameterPoint>& points) {
        return process(in[0], out[0], n, points);
    }

    // A preset as the format names it: a .vstpreset file (VST 3), a preset's
    // label in the bundle (LV2). Loaded before activation or settle.
    virtual bool loadPreset(const std::string& preset, std::string& error) = 0;
    // The state a format keeps beyond its parameters; false with `error`
    // saying so where it keeps none.
    virtual bool hasState() const = 0;
    virtual bool getState(std::vector<uint8_t>& blob, std::string& error) = 0;
    virtual bool setState(const std::vector<uint8_t>& blob, std::string& error) = 0;
    // Writes the current values as a preset file of the format; false with
    // `error` where the host cannot write one. `summary` says what was written.
    virtual bool savePreset(const std::string& path, std::string& summary, std::string& error) = 0;

    const std::string& error() const { return error_; }

protected:
    bool fail(const std::string& message) {
        error_ = message;
        return false;
    }
    std::string error_;
};

// What a scan learns of a bundle from its files alone.
enum class BundleReading {
    listed,          // the names are the plug-ins its files describe (maybe none)
    needsItsModule,  // only its module can say: load it (in a child process)
    refused,         // reading it would run its code; `note` says why
};

// One plug-in format the host loads: which paths are its bundles, how one
// is opened, and what a scan of it shows.
struct PluginFormat {
    const char* name;         // "VST 3"
    const char* bundleNames;  // for --help: "a folder NAME.vst3 (or a bare module file)"
    bool (*claims)(const std::string& path);
    // The plug-in `which` names (a format's class ID or URI; empty: the
    // first effect), created and described, not yet activated.
    std::unique_ptr<LoadedPlugin> (*open)(const std::string& path, const std::string& which, std::string& error);
    // The bundle as a scan reads it, on standard output; false with `error` set.
    bool (*info)(const std::string& path, std::string& error);
    // Where this format's hosts look for bundles on Linux, searched in this
    // order: the folders, "~" for the home folder, separated by ":"; then,
    // or instead when `pathReplaces`, the folders of `pathVariable` (nullptr:
    // the format has none).
    const char* searchFolders;
    const char* pathVariable;
    bool pathReplaces;
    // The names of the bundle's plug-ins as its files give them, without
    // running any of its code. `note` says what was wrong with files that
    // were there but not usable.
    BundleReading (*readPlugins)(const std::string& path, std::vector<std::string>& names, std::string& note);
    // The names as the loaded module gives them: false with `error` when it
    // cannot be asked. The scan calls this only in a child process of its
    // own (null: the format never needs its module for a scan).
    bool (*loadPlugins)(const std::string& path, std::vector<std::string>& names, std::string& error);
};

// A format's `open`: a new plug-in of the loader's class, opened on the
// path (the loader's open(path, which, error)), or null.
template <typename Plugin>
std::unique_ptr<LoadedPlugin> openPluginAs(const std::string& path, const std::string& which, std::string& error) {
    std::unique_ptr<Plugin> plugin(new Plugin);
    if (!plugin->open(path, which, error)) return nullptr;
    return plugin;
}

// The format of `path`: the first whose claim it fits, the last (VST 3,
// which also takes bare module files) otherwise.
const PluginFormat& formatOf(const std::string& path);
// The formats, for --help: one line each.
std::string formatHelp();

// A bundle found where its format's hosts look for bundles.
struct FoundBundle {
    const PluginFormat* format;
    std::string path;
};
// Every bundle in every format's search folders (CLAP's subfolders too, as
// its hosts search them), in the formats' and the folders' order, each
// folder's entries sorted.
std::vector<FoundBundle> findBundles();
