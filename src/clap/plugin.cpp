// The instance's life in the order a host drives it: create, init,
// activate, start_processing, (process), stop_processing, reset, deactivate,
// destroy. A call out of that order (the host's mistake) is refused or does
// nothing; none of them crashes.
#include "plugin.h"

#include <stdlib.h>
#include <string.h>

#include "description.h"

namespace {

// Main thread: the host's table of `id`, else of its compatibility twin.
const void* hostExtension(const clap_host_t* host, const char* id, const char* compatibilityId = nullptr) {
    if (!host->get_extension) return nullptr;
    const void* table = host->get_extension(host, id);
    if (!table && compatibilityId) table = host->get_extension(host, compatibilityId);
    return table;
}

// Main thread. The engine at its defaults, and the host's tables that a
// preset load tells (CLAP allows asking for them from init on).
bool CLAP_ABI pluginInit(const clap_plugin_t* face) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin) return false;
    if (plugin->initialized) return true;
    instanceInit(&plugin->instance);
    const clap_host_t* host = plugin->host;
    plugin->hostPresetLoad =
        (const clap_host_preset_load_t*)hostExtension(host, CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT);
    plugin->hostParams = (const clap_host_params_t*)hostExtension(host, CLAP_EXT_PARAMS);
    plugin->hostState = (const clap_host_state_t*)hostExtension(host, CLAP_EXT_STATE);
    plugin->initialized = 1;
    return true;
}

// Main thread, after deactivate (a host that skips it loses nothing: no
// resource is held while active).
void CLAP_ABI pluginDestroy(const clap_plugin_t* face) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin) return;
    free(plugin);
}

// Main thread. A rate the instance refuses is refused; the frame counts size
// nothing, since the engine needs no buffer. A state or a flushed value
// given before activation is settled on from the first sample.
bool CLAP_ABI pluginActivate(const clap_plugin_t* face, double sampleRate, uint32_t, uint32_t) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin || !plugin->initialized || plugin->active) return false;
    if (!instanceActivate(&plugin->instance, sampleRate)) return false;
    plugin->processing = 0;
    plugin->active = 1;
    return true;
}

// Main thread. Nothing to release.
void CLAP_ABI pluginDeactivate(const clap_plugin_t* face) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin) return;
    plugin->processing = 0;
    plugin->active = 0;
}

// Audio thread.
bool CLAP_ABI pluginStartProcessing(const clap_plugin_t* face) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin || !plugin->active) return false;
    plugin->processing = 1;
    return true;
}

// Audio thread.
void CLAP_ABI pluginStopProcessing(const clap_plugin_t* face) {
    clapPlugin* plugin = clapPluginOf(face);
    if (plugin) plugin->processing = 0;
}

// Audio thread: the filter at rest, settled on its target; the value stays.
void CLAP_ABI pluginReset(const clap_plugin_t* face) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin || !plugin->active) return;
    instanceSettle(&plugin->instance);
}

// Main thread. The plug-in never asks for a callback.
void CLAP_ABI pluginOnMainThread(const clap_plugin_t*) {}

}  // namespace


// Any thread (the factory's create_plugin). The host is only stored: CLAP
// allows no call to it before init.
const clap_plugin_t* clapCreatePlugin(const clap_host_t* host, int variant) {
    clapPlugin* plugin = (clapPlugin*)malloc(sizeof(clapPlugin));
    if (!plugin) return nullptr;
    memset(plugin, 0, sizeof *plugin);
    plugin->face = {
        &clapDescriptors[variant], plugin,          pluginInit,           pluginDestroy,
        pluginActivate,            pluginDeactivate, pluginStartProcessing, pluginStopProcessing,
        pluginReset,               clapProcess,      clapGetExtension,      pluginOnMainThread,
    };
    plugin->host = host;
    plugin->channels = (uint8_t)pluginVariants[variant].channels;
    return &plugin->face;
}
