// The LV2 loader: the bundle read as an LV2 host reads it, through lilv
// (its manifest and Turtle: the plug-in, its ports by kind, each control's
// symbol, name, unit, range and default, its presets by label), the module
// instantiated and run through hostkit's LV2 loader, the tests' too. The
// control inputs are the parameters, identified by port index as the
// Turtle gives it; a control
// is read once per run, so a value takes effect at a block's start. The
// ports' values are the plug-in's whole state; presets are pset:Preset
// resources of the bundle, chosen by rdfs:label.
#include "lv2_plugin.h"

#include <lv2/core/lv2.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "files.h"
#include "loaded_module.h"
#include "module_cpu.h"
#include "paths.h"
#include "text.h"

// Opens one LV2 bundle and runs a plug-in from it, keeping a row per port in tables that all use
// the port's index. Opening checks the folder, picks the plug-in, checks its module file and then
// has the port reader fill those tables; the module itself is not loaded until activation.
// Activation connects audio ports to buffers and control ports straight to their slots in values_,
// so points and presets reach the plug-in by writing that array. Both process calls end in run,
// which needs a successful activate first. The scan function at the end works apart from all this,
// in a lilv world of its own.
std::string lv2NumberText(double v) {
    char text[32];
    // Up to seven significant digits with trailing zeros dropped: 44100.0 gives "44100", one third
    // gives "0.3333333".
    std::snprintf(text, sizeof text, "%.7g", v);
    return text;
}

namespace {

const char rdfsLabel[] = "http://www.w3.org/2000/01/rdf-schema#label";

// Goes by the path's ending alone; whether the folder really holds a bundle is checked in open.
bool claimsLv2(const std::string& path) { return hasExtension(path, ".lv2"); }

// The unit's own symbol where the Turtle gives one, else the symbol of the
// units vocabulary's unit.
struct UnitSymbol {
    const char* uri;
    const char* symbol;
};
// Searched by readPorts when lilv finds no symbol for the unit itself. A unit missing from this
// table leaves the parameter's units empty.
const UnitSymbol unitSymbols[] = {
    {LV2_UNITS__hz, "Hz"},   {LV2_UNITS__khz, "kHz"}, {LV2_UNITS__mhz, "MHz"},   {LV2_UNITS__db, "dB"},
    {LV2_UNITS__ms, "ms"},   {LV2_UNITS__s, "s"},     {LV2_UNITS__min, "min"},   {LV2_UNITS__pc, "%"},
    {LV2_UNITS__bpm, "BPM"}, {LV2_UNITS__cent, "ct"}, {LV2_UNITS__semitone12TET, "semi"},
    {LV2_UNITS__degree, "deg"}, {LV2_UNITS__frame, "frames"}, {LV2_UNITS__beat, "beats"},
};

const char expectedBundle[] = "expected a folder NAME.lv2 whose manifest.ttl names the plug-in";

}  // namespace

// Needs a fresh object, as openPluginAs makes for each call: the choice below relies on plugin_
// starting null, and readPorts appends to params_ without clearing it. Checks run from the path
// inwards, so the error names the outermost thing that is wrong. Success means the plug-in is
// described, not that its module has been loaded.
bool Lv2Plugin::open(const std::string& path, const std::string& wantedUri, std::string& error) {
    path_ = withoutTrailingSlashes(path);
    // Existence is tested before the folder test, otherwise a missing path would be reported as a
    // plain file.
    if (!exists(path_)) {
        error = path_ + ": no such file or folder; " + expectedBundle;
        return false;
    }
    if (!isFolder(path_)) {
        error = path_ + " is a plain file, not an LV2 bundle; " + expectedBundle;
        return false;
    }
    if (!exists(path_ + "/manifest.ttl")) {
        error = path_ + " is no LV2 bundle: it has no manifest.ttl; " + expectedBundle;
        return false;
    }
    const std::string folder = absolutePath(path_);
    // Kept without a trailing slash; activate adds one when it passes the folder to the plug-in.
    folder_ = folder;

    // This bundle alone: a copy installed elsewhere under the same URI
    // must not stand in for it.
    world_ = lilv_world_new();
    // The trailing slash matters: lilv expects a bundle's URI to end in one, and relative
    // references in the manifest resolve against it.
    OwnedNode bundle(lilv_new_file_uri(world_, nullptr, (folder + "/").c_str()));
    lilv_world_load_bundle(world_, bundle);
    const LilvPlugins* all = lilv_world_get_all_plugins(world_);
    std::string offered;
    LILV_FOREACH(plugins, i, all) {
        const LilvPlugin* p = lilv_plugins_get(all, i);
        std::string uri = lilv_node_as_uri(lilv_plugin_get_uri(p));
        offered += (offered.empty() ? "" : ", ") + uri;
        // With no URI wanted, the first plug-in lilv yields is taken. The loop goes on after a
        // match because offered must be complete for the message about an unknown URI.
        if (!plugin_ && (wantedUri.empty() || uri == wantedUri)) plugin_ = p;
    }
    if (offered.empty()) {
        error = path_ + " describes no plug-in: its manifest.ttl names no lv2:Plugin; " + expectedBundle;
        return false;
    }
    if (!plugin_) {
        error = path_ + " has no plug-in " + wantedUri + "; it describes: " + offered;
        return false;
    }
    uri_ = lilv_node_as_uri(lilv_plugin_get_uri(plugin_));
    if (!lilv_plugin_verify(plugin_)) {
        error = path_ + ": the description of " + uri_ +
                " is incomplete; expected a name, a binary and ports with an index, a symbol and a name each";
        return false;
    }
    // One required feature is enough to refuse the plug-in, since activate hands over an empty
    // feature list. Optional features are not looked at.
    LilvNodes* required = lilv_plugin_get_required_features(plugin_);
    std::string features;
    LILV_FOREACH(nodes, i, required) features += std::string(features.empty() ? "" : ", ") +
                                                  lilv_node_as_uri(lilv_nodes_get(required, i));
    lilv_nodes_free(required);
    if (!features.empty()) {
        error = uri_ + " requires features this host does not offer: " + features;
        return false;
    }
    const LilvNode* library = lilv_plugin_get_library_uri(plugin_);
    char* libraryPath = library ? lilv_file_uri_parse(lilv_node_as_uri(library), nullptr) : nullptr;
    // The path is copied because lilv allocated it and it is freed on the next line. An empty
    // module covers both a missing lv2:binary and a URI that is not a local file.
    std::string module = libraryPath ? libraryPath : "";
    lilv_free(libraryPath);
    if (module.empty() || !exists(module)) {
        error = path_ + ": the module the Turtle names (" +
                (library ? std::string(lilv_node_as_uri(library)) : std::string("no lv2:binary")) +
                ") does not exist; expected it inside the bundle";
        return false;
    }
    // Asked here, before anything tries to load the module, so that the user gets the reason;
    // activate does not pass on the loader's own message.
    const std::string foreign = foreignCpuReason(module);
    if (!foreign.empty()) {
        error = path_ + " cannot load here: its module " + module + " is " + foreign;
        return false;
    }
    moduleFile_ = module;
    OwnedNode presetClass(lilv_new_uri(world_, LV2_PRESETS__Preset));
    presetNodes_ = lilv_plugin_get_related(plugin_, presetClass);
    // The manifest usually only points at the files that hold the presets. Loading each resource
    // brings in its label and port values; without this, presets() would fall back to URIs and
    // loadPreset could find no ports to set.
    LILV_FOREACH(nodes, i, presetNodes_) lilv_world_load_resource(world_, lilv_nodes_get(presetNodes_, i));
    return readPorts(error);
}

// Sizes ports_, values_ and pending_ to the port count, so a parameter's id indexes them directly.
// With ports 0 audio in, 1 audio out and 2 control in, values_ has three slots and params_ one
// entry, whose id is 2. A port that is neither audio nor control fails the whole plug-in unless it
// is marked connectionOptional.
bool Lv2Plugin::readPorts(std::string& error) {
    OwnedNode audioClass(lilv_new_uri(world_, LV2_CORE__AudioPort)), controlClass(lilv_new_uri(world_, LV2_CORE__ControlPort)),
        inputClass(lilv_new_uri(world_, LV2_CORE__InputPort)), outputClass(lilv_new_uri(world_, LV2_CORE__OutputPort)),
        optional(lilv_new_uri(world_, LV2_CORE__connectionOptional)),
        logarithmic(lilv_new_uri(world_, LV2_PORT_PROPS__logarithmic)),
        integer(lilv_new_uri(world_, LV2_CORE__integer)), toggled(lilv_new_uri(world_, LV2_CORE__toggled)),
        unitProperty(lilv_new_uri(world_, LV2_UNITS__unit)), unitSymbol(lilv_new_uri(world_, LV2_UNITS__symbol)),
        designation(lilv_new_uri(world_, LV2_CORE__designation)), left(lilv_new_uri(world_, LV2_PORT_GROUPS__left)),
        right(lilv_new_uri(world_, LV2_PORT_GROUPS__right));
    uint32_t count = lilv_plugin_get_num_ports(plugin_);
    ports_.assign(count, Lv2Port());
    // A port's place in its direction's channel order: left, right, the rest.
    std::vector<int> channelRank(count, 2);
    audioIns_.clear();
    audioOuts_.clear();
    // activate gives the plug-in addresses inside values_, so this vector must not be resized
    // while an instance is connected to it.
    values_.assign(count, 0.0f);
    // NAN marks a port with no value waiting; run tests for it after every block.
    pending_.assign(count, NAN);
    bool anyOutput = false;
    for (uint32_t i = 0; i < count; i++) {
        const LilvPort* lp = lilv_plugin_get_port_by_index(plugin_, i);
        Lv2Port& p = ports_[i];
        p.index = i;
        p.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin_, lp));
        OwnedNode portName(lilv_port_get_name(plugin_, lp));
        p.name = portName.node ? lilv_node_as_string(portName) : p.symbol;
        bool in = lilv_port_is_a(plugin_, lp, inputClass), out = lilv_port_is_a(plugin_, lp, outputClass);
        if (lilv_port_is_a(plugin_, lp, audioClass) && (in || out)) {
            p.kind = in ? Lv2PortKind::audioIn : Lv2PortKind::audioOut;
            anyOutput = anyOutput || out;
            LilvNodes* designations = lilv_port_get_value(plugin_, lp, designation);
            // Rank 0 is left, 1 is right, and 2 stands for no designation or any other one.
            int rank = 2;
            LILV_FOREACH(nodes, d, designations) {
                const LilvNode* node = lilv_nodes_get(designations, d);
                if (lilv_node_equals(node, left)) rank = 0;
                if (lilv_node_equals(node, right)) rank = 1;
            }
            lilv_nodes_free(designations);
            channelRank[i] = rank;
            (in ? audioIns_ : audioOuts_).push_back(i);
        } else if (lilv_port_is_a(plugin_, lp, controlClass) && (in || out)) {
            p.kind = in ? Lv2PortKind::controlIn : Lv2PortKind::controlOut;
        } else if (!lilv_port_has_property(plugin_, lp, optional)) {
            error = uri_ + ": port " + std::to_string(i) + " (" + p.symbol +
                    ") is of a kind this host cannot connect; expected audio and control ports, others optional";
            return false;
        }
        // Ranges and units are read for control ports alone; audio ports and optional ports of
        // other kinds are finished here.
        if (p.kind != Lv2PortKind::controlIn && p.kind != Lv2PortKind::controlOut) continue;
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin_, lp, &def, &min, &max);
        // A missing minimum becomes 0, a missing maximum 1, and a missing default the minimum: a
        // port giving only 20 and 20000 starts at 20. The three nodes belong to the caller and are
        // freed once their numbers are copied.
        p.minimum = min ? lilv_node_as_float(min) : 0.0f;
        p.maximum = max ? lilv_node_as_float(max) : 1.0f;
        p.defaultValue = def ? lilv_node_as_float(def) : p.minimum;
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        p.logarithmic = lilv_port_has_property(plugin_, lp, logarithmic);
        p.integer = lilv_port_has_property(plugin_, lp, integer);
        p.toggled = lilv_port_has_property(plugin_, lp, toggled);
        LilvNodes* units = lilv_port_get_value(plugin_, lp, unitProperty);
        if (units && lilv_nodes_size(units) > 0) {
            const LilvNode* unit = lilv_nodes_get_first(units);
            // A symbol found here wins, because the table below is used only while p.units is
            // empty. The table is needed since this world holds just the one bundle, not the units
            // vocabulary: a port with the standard decibel unit and no symbol of its own gets "dB"
            // from it.
            OwnedNode symbol(lilv_world_get(world_, unit, unitSymbol, nullptr));
            if (symbol.node) p.units = lilv_node_as_string(symbol);
            for (const auto& u : unitSymbols)
                if (p.units.empty() && lilv_node_is_uri(unit) && std::string(lilv_node_as_uri(unit)) == u.uri)
                    p.units = u.symbol;
        }
        lilv_nodes_free(units);
        // Control outputs get a starting value too; the plug-in then writes over it through the
        // connected address.
        values_[i] = p.defaultValue;
        if (p.kind == Lv2PortKind::controlIn) {
            PluginParameter q;
            q.id = i;
            q.name = p.name;
            q.shortName = p.symbol;
            q.units = p.units;
            q.minimum = p.minimum;
            q.maximum = p.maximum;
            q.defaultValue = p.defaultValue;
            params_.push_back(q);
        }
    }
    if (!anyOutput) {
        error = uri_ + " has no audio output port; expected at least one";
        return false;
    }
    // The sort is stable, so ports of equal rank keep their index order. If port 0 is right, port
    // 1 left and port 2 undesignated, the ranks are 1, 0, 2 and the order becomes 1, 0, 2; without
    // designations nothing moves.
    for (std::vector<uint32_t>* ports : {&audioIns_, &audioOuts_})
        std::stable_sort(ports->begin(), ports->end(),
                         [&](uint32_t a, uint32_t b) { return channelRank[a] < channelRank[b]; });
    return true;
}

// May be called again with another rate or block size; it first deactivates, then connects every
// port anew. Values in values_ survive, so a preset loaded before activation is in force at the
// first run.
bool Lv2Plugin::activate(double sampleRate, int maxBlock) {
    deactivate();
    // An LV2 plug-in learns its rate only when instantiated, so a new rate needs a new instance.
    // Going from 256 to 512 samples at an unchanged 48000 Hz keeps the instance and only replaces
    // the buffers.
    if (!instance_.handle || instanceRate_ != sampleRate) {
        instance_.cleanup();
        // LV2 wants a null-terminated array even when no feature is offered, not a null pointer.
        static const LV2_Feature* const noFeatures[] = {nullptr};
        std::string ignored;
        if (!module_.isOpen()) module_.open(moduleFile_, ignored);
        // The LV2 standard requires the bundle path to end in a separator, so that a plug-in can
        // append a file name to it.
        instance_.instantiate(module_.descriptor(uri_), sampleRate, folder_ + "/", noFeatures);
        instanceRate_ = sampleRate;
        if (!instance_.handle) return fail(uri_ + " refused to instantiate at " + lv2NumberText(sampleRate) + " Hz");
    }
    maxBlock_ = maxBlock;
    // This drops the old buffers and so makes the addresses connected earlier stale; the loop
    // below must reconnect every port before the next run.
    audio_.assign(ports_.size(), {});
    // Every audio port has a buffer of its own, which run fills and reads.
    for (const Lv2Port& p : ports_) {
        void* data = nullptr;
        if (p.kind == Lv2PortKind::audioIn || p.kind == Lv2PortKind::audioOut) {
            // At least one sample is allocated, so data() gives a real address even for a maxBlock
            // of 0.
            audio_[p.index].assign((size_t)std::max(1, maxBlock), 0.0f);
            data = audio_[p.index].data();
        } else if (p.kind == Lv2PortKind::controlIn || p.kind == Lv2PortKind::controlOut) {
            // The plug-in reads its control straight from this slot, so a later write to values_
            // needs no further call to reach it.
            data = &values_[p.index];
        }
        // Ports that are neither audio nor control are connected to null, which connectionOptional
        // allows; readPorts has refused any such port without that property.
        instance_.connect(p.index, data);
    }
    instance_.activate();
    active_ = true;
    return true;
}

// The first audio input in channel order takes the signal, further ones
// silence; the first audio output comes back, further ones go nowhere.
bool Lv2Plugin::process(const float* in, float* out, int n, const std::vector<ParameterPoint>& points) {
    // Arrays of one channel make run treat further inputs as silent and leave further outputs
    // uncopied, even for a stereo plug-in.
    const float* ins[1] = {in};
    float* outs[1] = {out};
    return run(ins, 1, outs, 1, n, points);
}

bool Lv2Plugin::processChannels(const float* const* in, float* const* out, int n,
                                const std::vector<ParameterPoint>& points) {
    // Both arrays must hold channels() entries, though single entries may be null.
    return run(in, channels(), out, channels(), n, points);
}

// Handles one block in a fixed order: store the points, fill the inputs, run, copy the outputs,
// then move waiting values into place. Given points of 0.5 at offset 0, 0.7 at 64 and 0.9 at 128
// for one port, the whole block runs at the plain value of 0.5; 0.7 is overwritten while waiting,
// and 0.9 applies from the next block.
bool Lv2Plugin::run(const float* const* in, int inCount, float* const* out, int outCount, int n,
                    const std::vector<ParameterPoint>& points) {
    if (!active_) return fail("the plug-in is not active");
    if (n > maxBlock_) return fail("block longer than the announced maximum");
    for (const auto& p : points) {
        // The size test must come first, as it guards the lookup in ports_ against an id beyond
        // the last port.
        if (p.id >= ports_.size() || ports_[p.id].kind != Lv2PortKind::controlIn)
            return fail("port " + std::to_string(p.id) + " is no control input");
        if (p.offset == 0)
            values_[p.id] = (float)toPlain(p.id, p.normalized);
        else
            pending_[p.id] = (float)toPlain(p.id, p.normalized);
    }
    for (size_t c = 0; c < audioIns_.size(); c++) {
        float* buffer = audio_[audioIns_[c]].data();
        const float* signal = (int)c < inCount ? in[c] : nullptr;
        // Each input buffer is rewritten for the n samples in use, so no signal from an earlier
        // block is heard when the caller passes null.
        for (int i = 0; i < n; i++) buffer[i] = signal ? signal[i] : 0.0f;
    }
    instance_.run((uint32_t)n);
    for (size_t c = 0; c < audioOuts_.size() && (int)c < outCount; c++)
        if (out[c]) std::copy(audio_[audioOuts_[c]].begin(), audio_[audioOuts_[c]].begin() + n, out[c]);
    // Has to follow the run, because the plug-in reads values_ during it. Resetting to NAN keeps
    // the value from being applied again after a later block, over a newer one.
    for (size_t i = 0; i < pending_.size(); i++)
        if (!std::isnan(pending_[i])) {
            values_[i] = pending_[i];
            pending_[i] = NAN;
        }
    return true;
}

// The node pointers are borrowed from presetNodes_ and must not be freed by the caller. A preset
// without a label goes by its URI, and the list is sorted by that text, capitals before small
// letters.
std::vector<std::pair<const LilvNode*, std::string>> Lv2Plugin::presets() const {
    std::vector<std::pair<const LilvNode*, std::string>> out;
    OwnedNode label(lilv_new_uri(world_, rdfsLabel));
    LILV_FOREACH(nodes, i, presetNodes_) {
        const LilvNode* preset = lilv_nodes_get(presetNodes_, i);
        OwnedNode text(lilv_world_get(world_, preset, label, nullptr));
        out.emplace_back(preset, text.node ? lilv_node_as_string(text) : lilv_node_as_uri(preset));
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

std::string Lv2Plugin::presetLabels() const {
    std::string text;
    for (const auto& p : presets()) text += (text.empty() ? "\"" : ", \"") + p.second + "\"";
    return text.empty() ? "none" : text;
}

// The preset's port values (lv2:port [ lv2:symbol ...; pset:value ... ]),
// each to the control input of that symbol.
bool Lv2Plugin::loadPreset(const std::string& label, std::string& error) {
    const LilvNode* chosen = nullptr;
    // An exact match replaces a looser one found earlier, while a looser one counts only if
    // nothing is chosen yet. With presets "Warm" and "warm", asking for "warm" first picks "Warm"
    // and then the exact entry; asking for "WARM" stays with "Warm".
    for (const auto& p : presets())
        if (p.second == label || (!chosen && lowerCase(p.second) == lowerCase(label))) chosen = p.first;
    if (!chosen) {
        // The length test before the subtraction is needed: for a label of 9 characters, 9 - 10
        // wraps to the same value rfind returns for "not found", and the hint would appear
        // wrongly.
        error = "no preset '" + label + "' in " + path_ + "; expected the label of one of its presets: " +
                presetLabels() + (label.size() > 10 && lowerCase(label).rfind(".vstpreset") == label.size() - 10
                                      ? " (a .vstpreset file is for a VST 3 bundle)"
                                      : "");
        return false;
    }
    OwnedNode portProperty(lilv_new_uri(world_, LV2_CORE__port)), symbolProperty(lilv_new_uri(world_, LV2_CORE__symbol)),
        valueProperty(lilv_new_uri(world_, LV2_PRESETS__value));
    LilvNodes* ports = lilv_world_find_nodes(world_, chosen, portProperty, nullptr);
    bool ok = true;
    LILV_FOREACH(nodes, i, ports) {
        const LilvNode* port = lilv_nodes_get(ports, i);
        OwnedNode symbol(lilv_world_get(world_, port, symbolProperty, nullptr));
        OwnedNode value(lilv_world_get(world_, port, valueProperty, nullptr));
        std::string name = symbol.node ? lilv_node_as_string(symbol) : "";
        const LilvPort* lp = symbol.node ? lilv_plugin_get_port_by_symbol(plugin_, symbol) : nullptr;
        // The null test on lp must stay first, since the index lookup after it needs a real port.
        if (!lp || ports_[lilv_port_get_index(plugin_, lp)].kind != Lv2PortKind::controlIn || !value.node ||
            !lilv_node_is_float(value)) {
            error = path_ + ": preset '" + label + "' sets port '" + name +
                    "', which is no control input of the plug-in, or gives it no number";
            ok = false;
            // Leaves the loop rather than returning, so that the port nodes are still freed below.
            break;
        }
        // Preset values are in plain units, so they are stored without toPlain. Ports the preset
        // does not mention keep their current values.
        values_[lilv_port_get_index(plugin_, lp)] = lilv_node_as_float(value);
    }
    lilv_nodes_free(ports);
    return ok;
}

namespace {

// The plug-ins a bundle's Turtle describes, read through lilv without
// instantiating any: a host lists them so. A description lilv cannot verify
// (a name, a module, ports) is no plug-in of this bundle: bundles of presets
// or extension data describe other bundles' plug-ins in part.
BundleReading readLv2Plugins(const std::string& path, std::vector<std::string>& names, std::string& note) {
    const std::string bundle = withoutTrailingSlashes(path);
    std::vector<uint8_t> manifest;
    std::string error;
    if (!isFolder(bundle) || !readWholeFile(bundle + "/manifest.ttl", manifest, error)) return BundleReading::listed;
    // lilv loads a dynamic manifest's module to learn what it describes;
    // its namespace names one wherever a manifest declares it.
    if (std::string(manifest.begin(), manifest.end()).find("lv2plug.in/ns/ext/dynmanifest#") != std::string::npos) {
        note = "its manifest.ttl names a dynamic manifest, a module that would have to run to describe the "
               "plug-ins; not read";
        return BundleReading::refused;
    }
    const std::string folder = absolutePath(bundle);
    // A world for each call keeps one bundle's plug-ins out of another's list.
    LilvWorld* world = lilv_world_new();
    {
        // The inner scope ends the life of this node before the world it was made from is freed.
        OwnedNode uri(lilv_new_file_uri(world, nullptr, (folder + "/").c_str()));
        lilv_world_load_bundle(world, uri);
        const LilvPlugins* all = lilv_world_get_all_plugins(world);
        LILV_FOREACH(plugins, i, all) {
            const LilvPlugin* p = lilv_plugins_get(all, i);
            if (!lilv_plugin_verify(p)) continue;
            OwnedNode name(lilv_plugin_get_name(p));
            // Names are appended, so whatever the caller already had in the list stays; a plug-in
            // without a name is listed by its URI.
            names.push_back(name.node ? lilv_node_as_string(name) : lilv_node_as_uri(lilv_plugin_get_uri(p)));
        }
    }
    lilv_world_free(world);
    return BundleReading::listed;
}

}  // namespace

// LV2_PATH, when set, is the whole search path, as lilv takes it.
extern const PluginFormat lv2Format = {"LV2",   "a folder NAME.lv2 (its manifest.ttl names the plug-in)",
                                       claimsLv2, openPluginAs<Lv2Plugin>,
                                       lv2Info, "~/.lv2:/usr/local/lib/lv2:/usr/lib/lv2",
                                       "LV2_PATH", true,
                                       readLv2Plugins, nullptr};
