// get_extension and the small extensions: audio-ports (one main input and
// one main output, mono or stereo as the variant is, each the other's
// in-place pair), latency 0 and tail 0, as the VST 3 processor reports them.
#include <string.h>

#include "../plugin/description.h"
#include "description.h"
#include "plugin.h"

namespace {

// Main thread.
uint32_t CLAP_ABI portsCount(const clap_plugin_t* face, bool) {
    return clapPluginOf(face) ? 1 : 0;
}

// Main thread. Both ports have id 0 (CLAP numbers each direction apart).
bool CLAP_ABI portsGet(const clap_plugin_t* face, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
    const clapPlugin* plugin = clapPluginOf(face);
    if (!plugin || index != 0 || !info) return false;
    memset(info, 0, sizeof *info);
    const char* name = isInput ? dataAudioInputName : dataAudioOutputName;
    static_assert(sizeof(dataAudioInputName) <= CLAP_NAME_SIZE && sizeof(dataAudioOutputName) <= CLAP_NAME_SIZE,
                  "the port names fit");
    memcpy(info->name, name, strlen(name));
    info->id = 0;
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = plugin->channels;
    info->port_type = plugin->channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
    info->in_place_pair = 0;
    return true;
}

const clap_plugin_audio_ports_t clapAudioPorts = {portsCount, portsGet};

// Main thread (latency), main or audio thread (tail).
uint32_t CLAP_ABI latencyGet(const clap_plugin_t*) {
    return 0;
}
uint32_t CLAP_ABI tailGet(const clap_plugin_t*) {
    return 0;
}

const clap_plugin_latency_t clapLatency = {latencyGet};
const clap_plugin_tail_t clapTail = {tailGet};

}  // namespace

// Any thread: the table for an id this plug-in implements, else null.
const void* CLAP_ABI clapGetExtension(const clap_plugin_t* face, const char* id) {
    if (!clapPluginOf(face) || !id) return nullptr;
    if (clapSameText(id, CLAP_EXT_AUDIO_PORTS)) return &clapAudioPorts;
    if (clapSameText(id, CLAP_EXT_PARAMS)) return &clapParams;
    if (clapSameText(id, CLAP_EXT_STATE)) return &clapState;
    if (clapSameText(id, CLAP_EXT_LATENCY)) return &clapLatency;
    if (clapSameText(id, CLAP_EXT_TAIL)) return &clapTail;
    if (clapSameText(id, CLAP_EXT_PRESET_LOAD) || clapSameText(id, CLAP_EXT_PRESET_LOAD_COMPAT)) return &clapPresetLoad;
    return nullptr;
}
