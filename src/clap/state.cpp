// The state extension: the instance's state bytes (the same as the VST 3
// processor's), through host streams that may move fewer bytes per call
// than asked.
#include "plugin.h"

namespace {

// Main thread. Writes until all is written; an error, or a call that makes
// no progress, fails.
bool CLAP_ABI stateSave(const clap_plugin_t* face, const clap_ostream_t* stream) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin || !plugin->initialized || !stream || !stream->write) return false;
    uint8_t bytes[instanceStateSize];
    instanceStateSave(&plugin->instance, bytes);
    int64_t done = 0;
    while (done < instanceStateSize) {
        const int64_t wrote = stream->write(stream, bytes + done, (uint64_t)(instanceStateSize - done));
        if (wrote <= 0 || wrote > instanceStateSize - done) return false;
        done += wrote;
    }
    return true;
}

// Main thread. Reads until it has the 4 bytes, then once more to see the
// stream end: what the VST 3 processor refuses is refused here too (fewer
// or more than 4 bytes, a read error, bytes the instance refuses), and the
// value in force stays. A loaded state reaches the engine at the next
// block, or settled at the next activation.
bool CLAP_ABI stateLoad(const clap_plugin_t* face, const clap_istream_t* stream) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin || !plugin->initialized || !stream || !stream->read) return false;
    uint8_t bytes[instanceStateSize + 1];
    int64_t done = 0;
    while (done < instanceStateSize) {
        const int64_t got = stream->read(stream, bytes + done, (uint64_t)(instanceStateSize - done));
        if (got <= 0 || got > instanceStateSize - done) return false;
        done += got;
    }
    if (stream->read(stream, bytes + instanceStateSize, 1) != 0) return false;  // longer, or an error
    return instanceStateLoad(&plugin->instance, bytes);
}

}  // namespace

const clap_plugin_state_t clapState = {stateSave, stateLoad};
