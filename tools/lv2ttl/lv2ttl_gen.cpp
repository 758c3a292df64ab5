// Writes the LV2 bundle's Turtle from the tables the module itself is built
// from: the core's product record, variants, parameter table and factory
// presets, and the LV2 port layout and identity of src/lv2. The same tables
// give the same bytes: nothing depends on the time, the machine or the
// locale.
//
//   hv_lv2ttl OUT-DIR MODULE-FILE-NAME
//
// writes OUT-DIR/manifest.ttl (what a host reads at its scan: the plug-ins,
// their module and the presets), OUT-DIR/hv_example_fx_lp1.ttl and
// OUT-DIR/hv_example_fx_lp1_stereo.ttl (each plug-in and its ports; the
// stereo one's audio ports in two stereo groups) and OUT-DIR/presets.ttl
// (the factory presets' values, for each plug-in).
#include <charconv>
#include <cstdio>
#include <string>

#include "lv2/identity.h"
#include "lv2/ports.h"
#include "plugin/description.h"
#include "plugin/factory_presets.h"
#include "plugin/parameters.h"

namespace {

// Each variant's file, in the order of the core's variants.
const char* const pluginTtls[variantCount] = {"hv_example_fx_lp1.ttl", "hv_example_fx_lp1_stereo.ttl"};
const char* const presetsTtl = "presets.ttl";
// The licence in LICENSE at the top of the source tree.
const char* const licenseUri = "https://spdx.org/licenses/ISC";

std::string literal(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string uri(const std::string& text) { return "<" + text + ">"; }

// The shortest text that reads back as the same double, always with a
// decimal point or an exponent, so Turtle reads a number that is no integer.
std::string number(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// A preset's URI below its plug-in's, by its key: hosts keep it in songs,
// so it stays when a preset is renamed.
std::string presetUri(int variant, const factoryPreset& preset) {
    return std::string(lv2PluginUriOf(variant)) + "/presets/" + preset.key;
}

// A port group's URI below its plug-in's, by its symbol.
std::string groupUri(int variant, const char* symbol) { return std::string(lv2PluginUriOf(variant)) + "#" + symbol; }
const char* const inputGroup = "in";
const char* const outputGroup = "out";

// The LV2 unit of a parameter's unit text; empty for one LV2 does not name.
std::string unitOf(const char* unit) {
    const std::string u = unit;
    if (u == "Hz") return "units:hz";
    if (u == "dB") return "units:db";
    if (u == "ms") return "units:ms";
    if (u == "s") return "units:s";
    if (u == "%") return "units:pc";
    return "";
}

const char* const prefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "\n";

std::string manifest(const std::string& moduleFile) {
    std::string t = prefixes;
    for (int variant = 0; variant < variantCount; variant++) {
        if (variant > 0) t += "\n";
        t += uri(lv2PluginUriOf(variant)) + "\n";
        t += "\ta lv2:Plugin ;\n";
        t += "\tlv2:binary " + uri(moduleFile) + " ;\n";
        t += "\trdfs:seeAlso " + uri(pluginTtls[variant]) + " .\n";
    }
    for (int variant = 0; variant < variantCount; variant++) {
        for (const factoryPreset& preset : factoryPresets) {
            t += "\n" + uri(presetUri(variant, preset)) + "\n";
            t += "\ta pset:Preset ;\n";
            t += "\tlv2:appliesTo " + uri(lv2PluginUriOf(variant)) + " ;\n";
            t += "\trdfs:seeAlso " + uri(presetsTtl) + " .\n";
        }
    }
    return t;
}

// The stereo variant's two groups, which tell hosts which port is the left
// channel and which the right: the main input and the main output.
std::string stereoGroups(int variant) {
    std::string t;
    const char* const symbols[2] = {inputGroup, outputGroup};
    const char* const kinds[2] = {"pg:InputGroup", "pg:OutputGroup"};
    const char* const names[2] = {dataAudioInputName, dataAudioOutputName};
    for (int g = 0; g < 2; g++) {
        t += "\n" + uri(groupUri(variant, symbols[g])) + "\n";
        t += std::string("\ta pg:StereoGroup ,\n\t\t") + kinds[g] + " ;\n";
        t += "\tlv2:symbol " + literal(symbols[g]) + " ;\n";
        t += "\trdfs:label " + literal(names[g]) + " .\n";
    }
    return t;
}

bool plugin(int variant, std::string& t) {
    const lv2Version version = lv2VersionOf(dataProduct.version);
    const pluginVariant& v = pluginVariants[variant];
    const lv2PortTable ports = lv2PortsOf(variant);
    t = prefixes;
    // The port groups' prefix where there are groups: the mono plug-in's
    // file stays as it was.
    if (v.channels == 2) t.insert(t.find("@prefix pprops:"), "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n");
    t += uri(lv2PluginUriOf(variant)) + "\n";
    // A DOAP project too, which its name, licence and maintainer describe.
    t += "\ta lv2:Plugin ,\n\t\tlv2:LowpassPlugin ,\n\t\tdoap:Project ;\n";
    t += "\tdoap:name " + literal(v.name) + " ;\n";
    // The line and the paragraph plug-in managers and host browsers show.
    t += "\tdoap:shortdesc " + literal(v.description) + " ;\n";
    t += "\trdfs:comment " + literal(v.longDescription) + " ;\n";
    t += "\tdoap:license " + uri(licenseUri) + " ;\n";
    t += "\tdoap:maintainer [\n";
    t += "\t\tfoaf:name " + literal(dataProduct.vendor) + " ;\n";
    t += "\t\tfoaf:homepage " + uri(dataProduct.url) + " ;\n";
    t += "\t\tfoaf:mbox " + uri(std::string("mailto:") + dataProduct.email) + "\n";
    t += "\t] ;\n";
    // Product version dataProduct.versionText, mapped as src/lv2/identity.h
    // says: even numbers, a release.
    t += "\tlv2:minorVersion " + std::to_string(version.minor) + " ;\n";
    t += "\tlv2:microVersion " + std::to_string(version.micro) + " ;\n";
    t += "\tlv2:optionalFeature lv2:hardRTCapable ;\n";
    if (v.channels == 2) {
        t += "\tpg:mainInput " + uri(groupUri(variant, inputGroup)) + " ;\n";
        t += "\tpg:mainOutput " + uri(groupUri(variant, outputGroup)) + " ;\n";
    }
    t += "\tlv2:port ";
    for (uint32_t index = 0; index < ports.count; index++) {
        const lv2Port& port = ports.ports[index];
        t += index == 0 ? "[\n" : " , [\n";
        switch (port.kind) {
        case lv2AudioIn: t += "\t\ta lv2:AudioPort ,\n\t\t\tlv2:InputPort ;\n"; break;
        case lv2AudioOut: t += "\t\ta lv2:AudioPort ,\n\t\t\tlv2:OutputPort ;\n"; break;
        case lv2ControlIn: t += "\t\ta lv2:ControlPort ,\n\t\t\tlv2:InputPort ;\n"; break;
        }
        t += "\t\tlv2:index " + std::to_string(index) + " ;\n";
        t += "\t\tlv2:symbol " + literal(port.symbol) + " ;\n";
        t += "\t\tlv2:name " + literal(port.name);
        if (port.channel != lv2ChannelMono) {
            t += " ;\n\t\tpg:group " + uri(groupUri(variant, port.kind == lv2AudioIn ? inputGroup : outputGroup));
            t += std::string(" ;\n\t\tlv2:designation ") + (port.channel == lv2ChannelLeft ? "pg:left" : "pg:right");
        }
        if (port.kind == lv2ControlIn) {
            const parameterDescription& range = parameterInData[port.parameter];
            const parameterIdentity& identity = parameterIdentities[port.parameter];
            t += " ;\n\t\trdfs:comment " + literal(identity.description);
            t += " ;\n\t\tlv2:default " + number(range.defaultValue) + " ;\n";
            t += "\t\tlv2:minimum " + number(range.minValue) + " ;\n";
            t += "\t\tlv2:maximum " + number(range.maxValue);
            const std::string unit = unitOf(identity.unit);
            if (*identity.unit && unit.empty()) {
                std::fprintf(stderr, "hv_lv2ttl: no LV2 unit for \"%s\"\n", identity.unit);
                return false;
            }
            if (!unit.empty()) t += " ;\n\t\tunits:unit " + unit;
            if (range.flags & parameterFlagLog) t += " ;\n\t\tlv2:portProperty pprops:logarithmic";
            if ((range.flags & parameterFlagToggle) != 0) t += " ;\n\t\tlv2:portProperty lv2:toggled";
            else if (range.flags & parameterFlagInteger) t += " ;\n\t\tlv2:portProperty lv2:integer";
        }
        t += "\n\t]";
    }
    t += " .\n";
    if (v.channels == 2) t += stereoGroups(variant);
    return true;
}

std::string presets() {
    std::string t = prefixes;
    bool first = true;
    for (int variant = 0; variant < variantCount; variant++)
    for (const factoryPreset& preset : factoryPresets) {
        if (!first) t += "\n";
        first = false;
        t += uri(presetUri(variant, preset)) + "\n";
        t += "\ta pset:Preset ;\n";
        t += "\tlv2:appliesTo " + uri(lv2PluginUriOf(variant)) + " ;\n";
        t += "\trdfs:label " + literal(preset.name) + " ;\n";
        t += "\tlv2:port [\n";
        t += "\t\tlv2:symbol " + literal(parameterIdentities[parameterIndexCutoff].symbol) + " ;\n";
        t += "\t\tpset:value " + number(preset.cutoff) + "\n";
        t += "\t] .\n";
    }
    return t;
}

bool write(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "hv_lv2ttl: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

static_assert(parameterCount == 1, "the presets below hold the one Cutoff");

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hv_lv2ttl OUT-DIR MODULE-FILE-NAME\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (int variant = 0; variant < variantCount; variant++) {
        std::string pluginText;
        if (!plugin(variant, pluginText) || !write(dir + "/" + pluginTtls[variant], pluginText)) return 1;
    }
    return write(dir + "/manifest.ttl", manifest(argv[2])) && write(dir + "/" + presetsTtl, presets()) ? 0 : 1;
}
