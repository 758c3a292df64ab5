// One CLAP instance of either plug-in (mono or stereo): the clap_plugin_t
// the host holds and the core's plug-in instance (the engine and the
// cutoff's hand-over between the audio thread and the state operations).
// One heap block per instance; process touches nothing outside it and the
// host's buffers.
//
// Threads, as CLAP tags them: init, destroy, activate, deactivate, the
// params, state, preset-load and audio-ports calls on the host's main thread;
// start_processing, stop_processing, reset and process on its audio thread,
// flush on the audio thread while active, else on the main thread. State
// save and load and get_value may overlap process: the cutoff crosses only
// under the one-byte spin flag syncLock, which the audio side tries once per
// block and never waits for.
#pragma once

#include <stdint.h>

#include "../plugin/instance.h"
#include "clap_abi.h"

struct clapPlugin {
    clap_plugin_t face;        // what the host holds; face.plugin_data points at this record
    const clap_host_t* host;   // borrowed; valid until after destroy
    // The host's tables a preset load tells, asked for at init; null where
    // the host offers none.
    const clap_host_preset_load_t* hostPresetLoad;
    const clap_host_params_t* hostParams;
    const clap_host_state_t* hostState;
    pluginInstance instance;   // the engine and the hand-over fields
    uint8_t initialized;                      // from a successful init on
    uint8_t active;                           // between activate and deactivate
    uint8_t processing;                       // between start_processing and stop_processing
    uint8_t channels;                         // 1 (mono) or 2 (stereo), the variant's
};

// Any thread: the record behind the pointer the host passes; null for a
// null pointer or one that is no instance of ours. Inline: process asks it
// every block.
inline clapPlugin* clapPluginOf(const clap_plugin_t* face) {
    if (!face) return nullptr;
    clapPlugin* plugin = (clapPlugin*)face->plugin_data;
    return plugin && &plugin->face == face ? plugin : nullptr;
}

// The factory's create_plugin (plugin.cpp): a new instance of a variant of
// the core's table, not yet initialized, or null.
const clap_plugin_t* clapCreatePlugin(const clap_host_t* host, int variant);

// Audio thread (process, and flush while active) or main thread (flush
// while inactive): applies the cutoff of every parameter value event of a
// list at once, ignoring the times (params.cpp).
void clapApplyEventsAtOnce(clapPlugin* plugin, const clap_input_events_t* events);

// Audio thread (or the main thread when inactive): one event's cutoff as the
// instance takes it, when the event is a value of the cutoff that can be
// heard (params.cpp). False for every other event.
bool clapCutoffOfEvent(const clap_event_header_t* event, double* value);

// The process call (process.cpp).
clap_process_status CLAP_ABI clapProcess(const clap_plugin_t* face, const clap_process_t* process);

// The extension tables (extensions.cpp, params.cpp, state.cpp, preset_load.cpp).
const void* CLAP_ABI clapGetExtension(const clap_plugin_t* face, const char* id);
extern const clap_plugin_params_t clapParams;
extern const clap_plugin_state_t clapState;
extern const clap_plugin_preset_load_t clapPresetLoad;
