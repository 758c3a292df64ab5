// The state extension: the same 4 bytes as the VST 3 processor's state
// (the cutoff in Hz, a little-endian float), through host streams that may
// move fewer bytes per call than asked.
#include <string.h>

#include "../plugin/parameter_handover.h"
#include "../plugin/value_checks.h"
#include "plugin.h"

namespace {

enum { stateSize = (int)sizeof(float) };

// Main thread. Writes until all is written; an error, or a call that makes
// no progress, fails.
bool CLAP_ABI stateSave(const clap_plugin_t* face, const clap_ostream_t* stream) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin || !plugin->initialized || !stream || !stream->write) return false;
    const float value = handOverRead(plugin, parameterIndexCutoff);
    uint8_t bytes[stateSize];
    memcpy(bytes, &value, sizeof bytes);
    int64_t done = 0;
    while (done < stateSize) {
        const int64_t wrote = stream->write(stream, bytes + done, (uint64_t)(stateSize - done));
        if (wrote <= 0 || wrote > stateSize - done) return false;
        done += wrote;
    }
    return true;
}

// Main thread. Reads until it has the 4 bytes, then once more to see the
// stream end: what the VST 3 processor refuses is refused here too (fewer
// or more than 4 bytes, a read error, a NaN), and the value in force stays.
// Anything else is adjusted and clamped into the range, and reaches the
// engine at the next block, or settled at the next activation.
bool CLAP_ABI stateLoad(const clap_plugin_t* face, const clap_istream_t* stream) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin || !plugin->initialized || !stream || !stream->read) return false;
    uint8_t bytes[stateSize + 1];
    int64_t done = 0;
    while (done < stateSize) {
        const int64_t got = stream->read(stream, bytes + done, (uint64_t)(stateSize - done));
        if (got <= 0 || got > stateSize - done) return false;
        done += got;
    }
    if (stream->read(stream, bytes + stateSize, 1) != 0) return false;  // longer, or an error
    float loaded;
    memcpy(&loaded, bytes, sizeof loaded);
    if (valueIsNaN(loaded)) return false;
    const parameterDescription* cutoff = &parameterInData[parameterIndexCutoff];
    handOverLoad(plugin, parameterIndexCutoff, (float)paramClamp(cutoff, paramAdjust(cutoff, (double)loaded)));
    return true;
}

}  // namespace

const clap_plugin_state_t clapState = {stateSave, stateLoad};
