// The bundle's Turtle against the module: what lilv reads from the built
// bundle (as a host's scan does) is what the loaded module and the core's
// tables say, and the module behaves as the Turtle promises (its range, its
// default, its presets). The factory presets of both formats come from the
// one table.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "host_doubles.h"
#include "lv2/identity.h"
#include "lv2/ports.h"
#include "lv2_host.h"
#include "plugin/description.h"
#include "plugin/factory_presets.h"
#include "plugin/parameters.h"
#include "vstpreset.h"

using namespace hv_test;

namespace {

const char* const lv2Ns = "http://lv2plug.in/ns/lv2core#";
const char* const psetNs = "http://lv2plug.in/ns/ext/presets#";
const char* const doapNs = "http://usefulinc.com/ns/doap#";
const char* const rdfsNs = "http://www.w3.org/2000/01/rdf-schema#";

// Keeps the trailing slash, which lilv needs in a bundle's URI: "/x/a.lv2/m.so" gives "/x/a.lv2/".
std::string bundleDir() {
    const std::string module = lv2ModuleUnderTest();
    return module.substr(0, module.rfind('/') + 1);
}

// One lilv world over the LV2 schemas and the bundle under test, and
// nothing else: what the machine has installed (a user's saved preset of
// this plug-in, another version of it) must not change what it reads.
// Each test runs for each plug-in of the bundle: the parameter is its index
// among the core's variants (and lv2_descriptor's).
class Lv2Turtle : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { load(""); }
    void TearDown() override {
        if (world) lilv_world_free(world);
    }

    // A new world over the schemas, the folders of `path` (":" between
    // them, before the schemas' in a host's search order) and, when `path`
    // is empty, the bundle under test alone.
    void load(const std::string& path) {
        if (world) lilv_world_free(world);
        world = lilv_world_new();
        // The LV2 schemas (links to lv2-dev's bundles) give the plug-in classes.
        LilvNode* folders = lilv_new_string(world, (path.empty() ? "" : path + ":").append(HV_LV2_SCHEMA_PATH).c_str());
        lilv_world_set_option(world, LILV_OPTION_LV2_PATH, folders);
        lilv_node_free(folders);
        lilv_world_load_all(world);
        if (path.empty()) {
            LilvNode* bundle = lilv_new_file_uri(world, nullptr, bundleDir().c_str());
            lilv_world_load_bundle(world, bundle);
            lilv_node_free(bundle);
        }
        const LV2_Descriptor* d = lv2Descriptor((uint32_t)GetParam());
        ASSERT_NE(d, nullptr);
        LilvNode* uri = lilv_new_uri(world, d->URI);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        ASSERT_NE(plugin, nullptr) << "the Turtle names no plug-in " << d->URI;
    }

    LilvNode* node(const std::string& ns, const char* name) { return lilv_new_uri(world, (ns + name).c_str()); }
    std::string text(const LilvNode* n) { return n ? lilv_node_as_string(n) : "(none)"; }
    // The one value of the plug-in's `property`, "(none)" or "(several)".
    std::string pluginValue(const std::string& ns, const char* property) {
        LilvNode* p = node(ns, property);
        LilvNodes* values = lilv_plugin_get_value(plugin, p);
        lilv_node_free(p);
        const size_t count = lilv_nodes_size(values);
        std::string value = count == 1 ? text(lilv_nodes_get_first(values)) : count ? "(several)" : "(none)";
        lilv_nodes_free(values);
        return value;
    }
    lv2Version versionRead() {
        return {(uint32_t)std::stoul(pluginValue(lv2Ns, "minorVersion")),
                (uint32_t)std::stoul(pluginValue(lv2Ns, "microVersion"))};
    }

    const pluginVariant& variant() const { return pluginVariants[GetParam()]; }
    // The module's descriptor of this plug-in.
    const LV2_Descriptor* descriptor() const { return lv2Descriptor((uint32_t)GetParam()); }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};

}  // namespace

TEST_P(Lv2Turtle, NamesTheLoadedModuleAndTheProduct) {
    char* library = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr);
    EXPECT_EQ(std::string(library), lv2ModuleUnderTest());
    lilv_free(library);

    LilvNode* name = lilv_plugin_get_name(plugin);
    EXPECT_EQ(text(name), variant().name);
    lilv_node_free(name);
    EXPECT_EQ(text(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))), std::string(lv2Ns) + "LowpassPlugin");
    LilvNode* author = lilv_plugin_get_author_name(plugin);
    LilvNode* email = lilv_plugin_get_author_email(plugin);
    LilvNode* homepage = lilv_plugin_get_author_homepage(plugin);
    EXPECT_EQ(text(author), dataProduct.vendor);
    EXPECT_EQ(text(email), std::string("mailto:") + dataProduct.email);
    EXPECT_EQ(text(homepage), dataProduct.url);
    lilv_node_free(author);
    lilv_node_free(email);
    lilv_node_free(homepage);

    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u);
    lilv_nodes_free(required);
    LilvNode* hardRt = node(lv2Ns, "hardRTCapable");
    EXPECT_TRUE(lilv_plugin_has_feature(plugin, hardRt));
    lilv_node_free(hardRt);

    // The summary and the description plug-in managers show.
    EXPECT_EQ(pluginValue(doapNs, "shortdesc"), variant().description);
    EXPECT_EQ(pluginValue(rdfsNs, "comment"), variant().longDescription);
    EXPECT_EQ(text(lilv_plugin_get_uri(plugin)), lv2PluginUriOf(GetParam()));
    EXPECT_EQ(text(lilv_plugin_get_uri(plugin)), std::string(lv2PluginUri) + variant().idSuffix) << "the core's rule";
}

// The version a host reads is the product's, one LV2 calls a release (even
// minor and micro versions, minor above 0), and later than the one shipped
// before it.
TEST_P(Lv2Turtle, VersionIsTheProductsAsARelease) {
    const lv2Version read = versionRead();
    const lv2Version product = lv2VersionOf(dataProduct.version);
    EXPECT_EQ(read.minor, product.minor);
    EXPECT_EQ(read.micro, product.micro);
    EXPECT_GT(read.minor, 0u);
    EXPECT_EQ(read.minor % 2, 0u) << read.minor;
    EXPECT_EQ(read.micro % 2, 0u) << read.micro;
    EXPECT_TRUE(lv2VersionIsLater(read, lv2VersionShippedBefore)) << read.minor << "." << read.micro;
}

// A host that has the bundle shipped before (the same files with its
// version) and finds this one takes this one, whichever folder it searches
// first, as lv2core asks of hosts that find several versions.
TEST_P(Lv2Turtle, HostsTakeItAsTheUpgradeOfTheBundleShippedBefore) {
    namespace fs = std::filesystem;
    const lv2Version now = lv2VersionOf(dataProduct.version);
    const fs::path top = fs::path(::testing::TempDir()) / ("hv-lv2-upgrade-" + std::to_string(getpid()));
    fs::remove_all(top);
    const fs::path oldBundle = top / "old" / "hv_example_fx_lp1.lv2";
    const fs::path newBundle = top / "new" / "hv_example_fx_lp1.lv2";
    fs::create_directories(oldBundle);
    fs::create_directories(newBundle.parent_path());
    fs::create_directory_symlink(fs::absolute(bundleDir()), newBundle);
    for (const fs::directory_entry& file : fs::directory_iterator(bundleDir())) {
        if (file.path().extension() != ".ttl") {
            fs::create_symlink(fs::absolute(file.path()), oldBundle / file.path().filename());
            continue;
        }
        std::ifstream in(file.path(), std::ios::binary);
        std::string ttl((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        using change = std::tuple<std::string, uint32_t, uint32_t>;
        for (auto [property, from, to] : {change{"minorVersion", now.minor, lv2VersionShippedBefore.minor},
                                          change{"microVersion", now.micro, lv2VersionShippedBefore.micro}}) {
            const std::string was = "lv2:" + property + " " + std::to_string(from) + " ;";
            const size_t at = ttl.find(was);
            if (at == std::string::npos) continue;
            ttl.replace(at, was.size(), "lv2:" + property + " " + std::to_string(to) + " ;");
        }
        std::ofstream(oldBundle / file.path().filename(), std::ios::binary) << ttl;
    }
    for (const std::string& path : {(top / "old").string() + ":" + (top / "new").string(),
                                    (top / "new").string() + ":" + (top / "old").string()}) {
        load(path);
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(text(lilv_plugin_get_bundle_uri(plugin)), "file://" + newBundle.string() + "/") << path;
        const lv2Version read = versionRead();
        EXPECT_EQ(read.minor, now.minor) << path;
        EXPECT_EQ(read.micro, now.micro) << path;
    }
    // The old bundle really is the old version: alone, a host reads that.
    load((top / "old").string());
    const lv2Version old = versionRead();
    EXPECT_EQ(old.minor, lv2VersionShippedBefore.minor);
    EXPECT_EQ(old.micro, lv2VersionShippedBefore.micro);
    fs::remove_all(top);
}

// The ports as the Turtle describes them, and the module's run as they
// promise: a control below the minimum sounds as the minimum, one above the
// maximum as the maximum, and the default as the VST 3 module's default.
TEST_P(Lv2Turtle, PortsAreTheCoresTableAndTheModuleKeepsTheirRange) {
    const lv2PortTable table = lv2PortsOf(GetParam());
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), table.count);
    LilvNode* audio = node(lv2Ns, "AudioPort");
    LilvNode* control = node(lv2Ns, "ControlPort");
    LilvNode* input = node(lv2Ns, "InputPort");
    LilvNode* output = node(lv2Ns, "OutputPort");
    LilvNode* logarithmic = lilv_new_uri(world, "http://lv2plug.in/ns/ext/port-props#logarithmic");
    for (uint32_t i = 0; i < table.count; i++) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const lv2Port& want = table.ports[i];
        EXPECT_EQ(text(lilv_port_get_symbol(plugin, port)), want.symbol);
        LilvNode* name = lilv_port_get_name(plugin, port);
        EXPECT_EQ(text(name), want.name);
        lilv_node_free(name);
        EXPECT_EQ(lilv_port_is_a(plugin, port, audio), want.kind != lv2ControlIn) << i;
        EXPECT_EQ(lilv_port_is_a(plugin, port, control), want.kind == lv2ControlIn) << i;
        EXPECT_EQ(lilv_port_is_a(plugin, port, input), want.kind != lv2AudioOut) << i;
        EXPECT_EQ(lilv_port_is_a(plugin, port, output), want.kind == lv2AudioOut) << i;
    }
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(input);
    lilv_node_free(output);

    const LilvPort* cutoffPort = lilv_plugin_get_port_by_index(plugin, lv2PortCutoff);
    EXPECT_TRUE(lilv_port_has_property(plugin, cutoffPort, logarithmic));
    lilv_node_free(logarithmic);
    // The comment a host shows beside the control.
    LilvNode* comment = node(rdfsNs, "comment");
    LilvNodes* comments = lilv_port_get_value(plugin, cutoffPort, comment);
    ASSERT_EQ(lilv_nodes_size(comments), 1u);
    EXPECT_EQ(text(lilv_nodes_get_first(comments)), parameterIdentities[parameterIndexCutoff].description);
    lilv_nodes_free(comments);
    lilv_node_free(comment);
    std::vector<float> minimum(table.count), maximum(table.count), defaults(table.count);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    const parameterDescription& range = parameterInData[parameterIndexCutoff];
    EXPECT_EQ(minimum[lv2PortCutoff], (float)range.minValue);
    EXPECT_EQ(maximum[lv2PortCutoff], (float)range.maxValue);
    EXPECT_EQ(defaults[lv2PortCutoff], (float)range.defaultValue);

    const std::vector<float> in = noise(4096, 21);
    auto render = [&](float cutoff) {
        auto constant = [](int, const void* c) { return *(const float*)c; };
        return lv2Render(48000.0, in, 256, constant, &cutoff, descriptor());
    };
    EXPECT_EQ(render(minimum[lv2PortCutoff] / 2), render(minimum[lv2PortCutoff]));
    EXPECT_EQ(render(maximum[lv2PortCutoff] * 2), render(maximum[lv2PortCutoff]));
    EXPECT_NE(render(std::nextafter(minimum[lv2PortCutoff], 1e9f)), render(minimum[lv2PortCutoff]))
        << "the range's bottom is the module's";

    // The VST 3 module at its default, never told a value.
    Processor p;
    p.prepare(48000.0, 256);
    std::vector<float> vst3(in.size());
    for (size_t at = 0; at < in.size(); at += 256) {
        MonoBlock block(256);
        std::copy(in.begin() + (long)at, in.begin() + (long)at + 256, block.in.begin());
        p.process(block.prepare());
        std::copy(block.out.begin(), block.out.begin() + 256, vst3.begin() + (long)at);
    }
    EXPECT_EQ(render(defaults[lv2PortCutoff]), vst3) << "the Turtle's default is the VST 3 module's";
}

// Every factory preset of the table, in the Turtle with its name and value
// at the URI it shipped with (songs name a preset by it), and in
// bundle/presets as the .vstpreset holding the same cutoff.
TEST_P(Lv2Turtle, PresetsAreTheFactoryTableAsTheVstpresetsAre) {
    LilvNode* presetClass = node(psetNs, "Preset");
    LilvNode* label = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNode* portProperty = node(lv2Ns, "port");
    LilvNode* symbol = node(lv2Ns, "symbol");
    LilvNode* value = node(psetNs, "value");
    LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
    std::map<std::string, double> found;
    std::set<std::string> uris;
    LILV_FOREACH (nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        lilv_world_load_resource(world, preset);
        LilvNode* name = lilv_world_get(world, preset, label, nullptr);
        LilvNodes* ports = lilv_world_find_nodes(world, preset, portProperty, nullptr);
        ASSERT_EQ(lilv_nodes_size(ports), 1u) << text(preset);
        const LilvNode* port = lilv_nodes_get_first(ports);
        LilvNode* portSymbol = lilv_world_get(world, port, symbol, nullptr);
        LilvNode* portValue = lilv_world_get(world, port, value, nullptr);
        EXPECT_EQ(text(portSymbol), parameterIdentities[parameterIndexCutoff].symbol);
        found[text(name)] = lilv_node_as_float(portValue);
        uris.insert(text(preset));
        lilv_node_free(portValue);
        lilv_node_free(portSymbol);
        lilv_nodes_free(ports);
        lilv_node_free(name);
    }
    lilv_nodes_free(presets);
    for (LilvNode* n : {presetClass, label, portProperty, symbol, value}) lilv_node_free(n);

    ASSERT_EQ(found.size(), (size_t)factoryPresetCount);
    const std::string shipped = std::string(lv2PluginUriOf(GetParam())) + "/presets/";
    EXPECT_EQ(uris, (std::set<std::string>{shipped + "soften-highs", shipped + "warm-tape", shipped + "old-radio",
                                           shipped + "through-the-wall"}));
    for (const factoryPreset& preset : factoryPresets) {
        ASSERT_EQ(found.count(preset.name), 1u) << preset.name;
        EXPECT_EQ(found[preset.name], (double)(float)preset.cutoff) << preset.name;

        const std::string path = std::string(HV_SOURCE_DIR) + "/bundle/presets/" + preset.name + ".vstpreset";
        std::vector<uint8_t> comp;
        std::string error;
        ASSERT_TRUE(readPresetChunk(path, "Comp", comp, error)) << error;
        EXPECT_EQ(comp, floatBytes((float)preset.cutoff)) << path;
    }
}

// The stereo plug-in's audio ports in two stereo groups, as hosts connect
// a stereo track's channels: the main input and the main output, each port
// in its direction's group with its channel designated (pg:left, pg:right).
// The mono plug-in has no group.
TEST_P(Lv2Turtle, TheStereoPluginsAudioPortsAreLeftAndRightOfTwoStereoGroups) {
    const char* const pgNs = "http://lv2plug.in/ns/ext/port-groups#";
    LilvNode* groupProperty = node(pgNs, "group");
    LilvNode* designationProperty = node(lv2Ns, "designation");
    LilvNode* typeProperty = lilv_new_uri(world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    LilvNode* symbolProperty = node(lv2Ns, "symbol");
    const lv2PortTable table = lv2PortsOf(GetParam());
    std::map<std::string, std::set<std::string>> channelsOfGroup;
    for (uint32_t i = 0; i < table.count; i++) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        LilvNodes* groups = lilv_port_get_value(plugin, port, groupProperty);
        LilvNodes* designations = lilv_port_get_value(plugin, port, designationProperty);
        const lv2Port& want = table.ports[i];
        if (want.channel == lv2ChannelMono) {
            EXPECT_EQ(lilv_nodes_size(groups), 0u) << i;
            EXPECT_EQ(lilv_nodes_size(designations), 0u) << i;
        } else {
            ASSERT_EQ(lilv_nodes_size(groups), 1u) << i;
            ASSERT_EQ(lilv_nodes_size(designations), 1u) << i;
            const std::string group = text(lilv_nodes_get_first(groups));
            const std::string channel = text(lilv_nodes_get_first(designations));
            EXPECT_EQ(channel, std::string(pgNs) + (want.channel == lv2ChannelLeft ? "left" : "right")) << i;
            EXPECT_EQ(group, std::string(lv2PluginUriOf(GetParam())) + (want.kind == lv2AudioIn ? "#in" : "#out"))
                << i;
            EXPECT_TRUE(channelsOfGroup[group].insert(channel).second) << "one port per channel of " << group;
        }
        lilv_nodes_free(groups);
        lilv_nodes_free(designations);
    }
    if (variant().channels == 1) {
        EXPECT_EQ(pluginValue(pgNs, "mainInput"), "(none)");
        EXPECT_EQ(pluginValue(pgNs, "mainOutput"), "(none)");
    } else {
        const std::string input = pluginValue(pgNs, "mainInput"), output = pluginValue(pgNs, "mainOutput");
        EXPECT_EQ(channelsOfGroup.size(), 2u);
        for (const auto& [group, direction] : {std::pair<std::string, const char*>{input, "InputGroup"},
                                               std::pair<std::string, const char*>{output, "OutputGroup"}}) {
            EXPECT_EQ(channelsOfGroup[group].size(), 2u) << group << ": left and right";
            LilvNode* subject = lilv_new_uri(world, group.c_str());
            std::set<std::string> types;
            LilvNodes* found = lilv_world_find_nodes(world, subject, typeProperty, nullptr);
            LILV_FOREACH (nodes, t, found) types.insert(text(lilv_nodes_get(found, t)));
            lilv_nodes_free(found);
            EXPECT_EQ(types, (std::set<std::string>{std::string(pgNs) + "StereoGroup", std::string(pgNs) + direction}))
                << group;
            LilvNode* symbol = lilv_world_get(world, subject, symbolProperty, nullptr);
            EXPECT_EQ(text(symbol), group.substr(group.find('#') + 1)) << group;
            lilv_node_free(symbol);
            lilv_node_free(subject);
        }
    }
    for (LilvNode* n : {groupProperty, designationProperty, typeProperty, symbolProperty}) lilv_node_free(n);
}

INSTANTIATE_TEST_SUITE_P(Plugins, Lv2Turtle, ::testing::Values((int)variantMono, (int)variantStereo),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == variantStereo ? "Stereo" : "Mono");
                         });
