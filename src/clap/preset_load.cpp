// The preset-load extension: a preset the discovery provider reported (kind
// PLUGIN, no location, its key) loads through the core's value rule, as a
// state load would, and the host hears of it through its own preset-load
// table: loaded, then that the values (and so the state) changed; or
// on_error with why nothing was loaded, the values in force unchanged.
#include "../plugin/factory_presets.h"
#include "plugin.h"

namespace {

// Main thread, only where the host offers its table (asked for at init).
void refuse(const clapPlugin* plugin, uint32_t kind, const char* location, const char* key, const char* why) {
    const clap_host_preset_load_t* host = plugin->hostPresetLoad;
    if (host && host->on_error) host->on_error(plugin->host, kind, location, key, 0, why);
}

// Main thread; the instance may be active and processing: the preset
// reaches the audio at the next block, or settled at the next activation.
bool CLAP_ABI presetFromLocation(const clap_plugin_t* face, uint32_t kind, const char* location, const char* key) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin || !plugin->initialized) return false;
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
        refuse(plugin, kind, location, key,
               "the plug-in's presets are built into it (location kind PLUGIN); it reads no preset file");
        return false;
    }
    if (location) {
        refuse(plugin, kind, location, key, "a preset built into the plug-in has no location: it must be null");
        return false;
    }
    const factoryPreset* preset = factoryPresetOfKey(key);
    if (!preset) {
        refuse(plugin, kind, location, key,
               key ? "no factory preset has this load key" : "no load key: a built-in preset is found by its key");
        return false;
    }
    if (!instancePresetLoad(&plugin->instance, preset)) {
        refuse(plugin, kind, location, key, "the preset's value was refused");
        return false;
    }
    const clap_host_t* host = plugin->host;
    if (plugin->hostPresetLoad && plugin->hostPresetLoad->loaded)
        plugin->hostPresetLoad->loaded(host, kind, location, preset->key);
    if (plugin->hostParams && plugin->hostParams->rescan) plugin->hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES);
    if (plugin->hostState && plugin->hostState->mark_dirty) plugin->hostState->mark_dirty(host);
    return true;
}

}  // namespace

const clap_plugin_preset_load_t clapPresetLoad = {presetFromLocation};
