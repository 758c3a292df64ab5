// One block of process: the cutoff's value events applied at their sample
// times, the block filtered in the pieces between them.
//
// process runs with flush-to-zero and denormals-are-zero for its own
// duration only (the core's float-mode scope), allocates nothing, never
// waits and calls nothing outside the engine.
#include "../plugin/machine.h"
#include "plugin.h"

namespace {

// The channels the filter reads and writes: channel c of port 0 each way, in
// single precision, for the variant's channels that the host passed both
// ways (a stereo instance given one channel filters it alone); none when
// channel 0 is missing.
struct filteredChannels {
    const float* inputs[2];
    float* outputs[2];
    int count;
};

// Audio thread.
filteredChannels channelsOf(const clapPlugin* plugin, const clap_process_t* process) {
    filteredChannels channels = {{nullptr, nullptr}, {nullptr, nullptr}, 0};
    if (!process->audio_inputs || process->audio_inputs_count < 1) return channels;
    if (!process->audio_outputs || process->audio_outputs_count < 1) return channels;
    const clap_audio_buffer_t* in = &process->audio_inputs[0];
    const clap_audio_buffer_t* out = &process->audio_outputs[0];
    if (!in->data32 || !out->data32) return channels;
    for (int c = 0; c < plugin->channels; c++) {
        if ((uint32_t)c >= in->channel_count || (uint32_t)c >= out->channel_count) break;
        if (!in->data32[c] || !out->data32[c]) break;
        channels.inputs[c] = in->data32[c];
        channels.outputs[c] = out->data32[c];
        channels.count = c + 1;
    }
    return channels;
}

// Audio thread: zeros in every output channel the host passed besides the
// ones the filter writes (or in all of them when it writes none), so that
// nothing the host reads is left as it was.
void silenceOthers(const clap_process_t* process, const filteredChannels& filtered, uint32_t frames) {
    if (!process->audio_outputs) return;
    // The usual block: one output port, every channel of it filtered.
    clap_audio_buffer_t* first = &process->audio_outputs[0];
    if (process->audio_outputs_count == 1 && first->channel_count == (uint32_t)filtered.count && !first->data64) {
        first->constant_mask = 0;
        return;
    }
    for (uint32_t p = 0; p < process->audio_outputs_count; p++) {
        clap_audio_buffer_t* port = &process->audio_outputs[p];
        port->constant_mask = 0;
        for (uint32_t c = 0; c < port->channel_count; c++) {
            float* channel = port->data32 ? port->data32[c] : nullptr;
            bool written = false;
            for (int f = 0; f < filtered.count; f++) written = written || channel == filtered.outputs[f];
            if (channel && !written)
                for (uint32_t i = 0; i < frames; i++) channel[i] = 0.0f;
            if (port->data64 && port->data64[c])
                for (uint32_t i = 0; i < frames; i++) port->data64[c][i] = 0.0;
        }
    }
}

// Audio thread: samples [from, to) of the block.
void filterPiece(clapPlugin* plugin, const filteredChannels& channels, uint32_t from, uint32_t to) {
    const float* inputs[2] = {nullptr, nullptr};
    float* outputs[2] = {nullptr, nullptr};
    for (int c = 0; c < channels.count; c++) {
        inputs[c] = channels.inputs[c] + from;
        outputs[c] = channels.outputs[c] + from;
    }
    engineProcessChannels(&plugin->instance.engine, channels.count, inputs, outputs, to - from);
}

}  // namespace

// Audio thread. A value event takes effect at its sample: the block is
// filtered up to it, the cutoff set, and the change glides from there. An
// event before the last one's time takes effect where the last one did (at
// once); one at or past the block's end after the last sample, so for the
// next block. The spin flag is tried once; a block that misses it (a state
// operation holds it) records its values, and the next block that gets it
// publishes them. An instance that is not processing, or a process record
// without one, is refused and nothing is written.
clap_process_status CLAP_ABI clapProcess(const clap_plugin_t* face, const clap_process_t* process) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin || !process || !plugin->active || !plugin->processing) return CLAP_PROCESS_ERROR;
    const floatModeScope floatMode;

    const bool locked = instancePassBegin(&plugin->instance);

    const uint32_t frames = process->frames_count;
    const filteredChannels channels = channelsOf(plugin, process);
    const bool filtering = channels.count > 0;

    uint32_t at = 0;
    const clap_input_events_t* events = process->in_events;
    const uint32_t count = events && events->size && events->get ? events->size(events) : 0;
    for (uint32_t i = 0; i < count; i++) {
        const clap_event_header_t* event = events->get(events, i);
        double value = 0.0;
        if (!clapCutoffOfEvent(event, &value)) continue;
        uint32_t time = event->time;
        if (time > frames) time = frames;
        if (time > at) {
            if (filtering) filterPiece(plugin, channels, at, time);
            at = time;
        }
        instanceApply(&plugin->instance, locked, parameterIndexCutoff, value);
    }
    if (filtering) filterPiece(plugin, channels, at, frames);
    silenceOthers(process, channels, frames);

    instancePassEnd(&plugin->instance, locked);
    return CLAP_PROCESS_CONTINUE;
}
