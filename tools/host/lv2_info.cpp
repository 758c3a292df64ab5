// What a host's scan shows of an LV2 bundle: the plug-in, its classes,
// author, module and features, every port with its kind, name, symbol and
// unit (controls with default, range and law), and the presets by label.
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>

#include <cstdio>

#include "lv2_plugin.h"

namespace {

const char rdfType[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";

const char* kindName(Lv2PortKind kind) {
    switch (kind) {
    case Lv2PortKind::audioIn: return "audio input";
    case Lv2PortKind::audioOut: return "audio output";
    case Lv2PortKind::controlIn: return "control input";
    case Lv2PortKind::controlOut: return "control output";
    default: return "optional port, left unconnected";
    }
}

// Turtle's short forms of the vocabularies a scan shows.
std::string shortUri(std::string uri) {
    // A URI under neither prefix is printed whole. With the core prefix, only what follows it is
    // kept, so the class EQPlugin of the LV2 core shows as lv2:EQPlugin.
    static const std::pair<const char*, const char*> prefixes[] = {{LV2_CORE_PREFIX, "lv2:"},
                                                                   {"http://usefulinc.com/ns/doap#", "doap:"}};
    for (const auto& p : prefixes)
        if (uri.compare(0, std::string(p.first).size(), p.first) == 0) return p.second + uri.substr(std::string(p.first).size());
    return uri;
}

}  // namespace

// Needs a successful open() but no instance: all it shows comes from the Turtle and from the ports
// that readPorts() filled in.
void Lv2Plugin::print() const {
    // Takes over the node and frees it, so it may be given only nodes lilv hands to the caller;
    // the borrowed members of a node collection go through lilv_node_as_uri instead. A null node
    // gives an empty string.
    auto text = [](LilvNode* node) {
        std::string s = node ? lilv_node_as_string(node) : "";
        lilv_node_free(node);
        return s;
    };
    std::printf("bundle: %s\nplug-in: %s\n", path_.c_str(), uri_.c_str());
    std::printf("  name:    %s\n", name().c_str());
    OwnedNode type(lilv_new_uri(world_, rdfType));
    // Asks the world for every rdf:type of the plug-in, since a plug-in may state several. The
    // collection is the caller's to free, its members are not.
    LilvNodes* types = lilv_world_find_nodes(world_, lilv_plugin_get_uri(plugin_), type, nullptr);
    std::string classes;
    LILV_FOREACH(nodes, i, types)
    classes += (classes.empty() ? "" : ", ") + shortUri(lilv_node_as_uri(lilv_nodes_get(types, i)));
    lilv_nodes_free(types);
    std::printf("  classes: %s\n", classes.c_str());
    std::string author = text(lilv_plugin_get_author_name(plugin_)), email = text(lilv_plugin_get_author_email(plugin_)),
                home = text(lilv_plugin_get_author_homepage(plugin_));
    // Drops the seven characters of "mailto:", as the address is normally given as a URI.
    if (email.compare(0, 7, "mailto:") == 0) email.erase(0, 7);
    std::printf("  author:  %s%s%s\n", author.c_str(), email.empty() ? "" : (" <" + email + ">").c_str(),
                home.empty() ? "" : (", " + home).c_str());
    // The library URI can be used unchecked here because open() fails when it is missing. The
    // parsed path is a new string that must go back through lilv_free.
    char* module = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin_)), nullptr);
    std::printf("  module:  %s\n", module ? module : "?");
    lilv_free(module);
    LilvNodes* optional = lilv_plugin_get_optional_features(plugin_);
    std::string features;
    LILV_FOREACH(nodes, i, optional)
    features += (features.empty() ? "" : ", ") + shortUri(lilv_node_as_uri(lilv_nodes_get(optional, i)));
    lilv_nodes_free(optional);
    // The constant "none" holds because open() turns away a plug-in with any required feature.
    std::printf("  required features: none\n  optional features: %s\n", features.empty() ? "none" : features.c_str());
    std::printf("  ports: %zu\n", ports_.size());
    for (const Lv2Port& p : ports_) {
        std::printf("    %u %s \"%s\" (symbol %s)%s\n", p.index, kindName(p.kind), p.name.c_str(), p.symbol.c_str(),
                    p.units.empty() ? "" : (" [" + p.units + "]").c_str());
        // Range, default and law are read for control ports alone, so for the other kinds these
        // fields hold only their initial values.
        if (p.kind != Lv2PortKind::controlIn && p.kind != Lv2PortKind::controlOut) continue;
        std::string u = p.units.empty() ? "" : " " + p.units;
        std::printf("      default: %s%s\n      range:   %s .. %s%s, %s%s%s\n", lv2NumberText(p.defaultValue).c_str(),
                    u.c_str(), lv2NumberText(p.minimum).c_str(), lv2NumberText(p.maximum).c_str(), u.c_str(),
                    p.logarithmic ? "logarithmic" : "linear", p.integer ? ", integer" : "",
                    p.toggled ? ", toggled" : "");
    }
    std::printf("  parameters: %zu (the control inputs)\n", params_.size());
    OwnedNode portProperty(lilv_new_uri(world_, LV2_CORE__port)), symbolProperty(lilv_new_uri(world_, LV2_CORE__symbol)),
        valueProperty(lilv_new_uri(world_, LV2_PRESETS__value));
    // The port values below are found only because open() loaded each preset's resource into the
    // world.
    auto all = presets();
    std::printf("  presets: %zu\n", all.size());
    for (const auto& preset : all) {
        std::string values;
        LilvNodes* ports = lilv_world_find_nodes(world_, preset.first, portProperty, nullptr);
        LILV_FOREACH(nodes, i, ports) {
            const LilvNode* port = lilv_nodes_get(ports, i);
            values += (values.empty() ? "" : ", ") + text(lilv_world_get(world_, port, symbolProperty, nullptr)) + " " +
                      text(lilv_world_get(world_, port, valueProperty, nullptr));
        }
        lilv_nodes_free(ports);
        std::printf("    \"%s\": %s\n", preset.second.c_str(), values.c_str());
    }
}

// A scan also instantiates: a plug-in that refuses a common rate shows so.
bool lv2Info(const std::string& path, std::string& error) {
    // An empty URI picks the first plug-in of the bundle. The local object frees the world and the
    // instance on each way out.
    Lv2Plugin plugin;
    if (!plugin.open(path, "", error)) return false;
    plugin.print();
    // Comes after print(), so the description is out even when instantiation fails. Such a failure
    // is a result of the scan, not an error: the text comes from plugin.error() and the function
    // still returns true.
    bool made = plugin.activate(48000, 512);
    std::printf("  instantiates at 48000 Hz: %s\n", made ? "yes" : ("no: " + plugin.error()).c_str());
    return true;
}
