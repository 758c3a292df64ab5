// A second CLAP plug-in, unlike the filter, for the host's CLAP loader: its
// output is its Level (0..100 %, as 0..1) at every sample, each value event
// applied at its own sample, so a render shows what came where. Its other
// classes misbehave on purpose, one rule each:
//   hv.probe.level     - the clean one (the factory's first)
//   hv.probe.callback  - asks for a callback from every process; each answer
//                        must come on the main thread, and the output is the
//                        number of answers so far
//   hv.probe.rescan    - calls the host's params rescan (main thread only)
//                        from process
//   hv.probe.create    - asks for a host extension inside create_plugin
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "clap_host_extensions.h"

namespace {

// The order must match descriptors: factoryCreate casts the index of the matching descriptor to
// Kind, so index 2 becomes rescan.
enum class Kind { level, callback, rescan, create };

const char* const features[] = {"audio-effect", "utility", "mono", nullptr};

const clap_plugin_descriptor_t descriptors[] = {
    {CLAP_VERSION_INIT, "hv.probe.level", "hv clap probe", "Kelvaron", "", "", "", "1.0", "level probe", features},
    {CLAP_VERSION_INIT, "hv.probe.callback", "hv clap probe (callback)", "Kelvaron", "", "", "", "1.0", "", features},
    {CLAP_VERSION_INIT, "hv.probe.rescan", "hv clap probe (rescan)", "Kelvaron", "", "", "", "1.0", "", features},
    {CLAP_VERSION_INIT, "hv.probe.create", "hv clap probe (create)", "Kelvaron", "", "", "", "1.0", "", features},
};
const uint32_t descriptorCount = sizeof descriptors / sizeof descriptors[0];

const clap_id levelId = 7;

// One plug-in instance. The host holds a pointer to face, whose plugin_data leads back to the
// Probe; factoryCreate allocates it with calloc and probeDestroy releases it with free.
struct Probe {
    clap_plugin_t face;
    Kind kind;
    const clap_host_t* host;
    const clap_host_thread_check_t* threads;
    double level;  // 0..100
    int answers;
    bool answerOffMain;
};

Probe* probeOf(const clap_plugin_t* p) { return (Probe*)p->plugin_data; }

void applyEvent(Probe* probe, const clap_event_header_t* e) {
    // The space is tested as well as the type because type numbers are defined per space; the cast
    // below holds only after both tests.
    if (!e || e->space_id != CLAP_CORE_EVENT_SPACE_ID || e->type != CLAP_EVENT_PARAM_VALUE) return;
    const clap_event_param_value_t* v = (const clap_event_param_value_t*)e;
    if (v->param_id == levelId) probe->level = v->value;
}

uint32_t CLAP_ABI paramsCount(const clap_plugin_t*) { return 1; }
bool CLAP_ABI paramsInfo(const clap_plugin_t*, uint32_t index, clap_param_info_t* info) {
    if (index != 0) return false;
    // Clears the fields not set below, so the host reads no leftovers in them.
    memset(info, 0, sizeof *info);
    info->id = levelId;
    info->flags = CLAP_PARAM_IS_AUTOMATABLE;
    strcpy(info->name, "Level");
    info->min_value = 0;
    info->max_value = 100;
    info->default_value = 0;
    return true;
}
bool CLAP_ABI paramsValue(const clap_plugin_t* p, clap_id id, double* out) {
    if (id != levelId) return false;
    *out = probeOf(p)->level;
    return true;
}
bool CLAP_ABI paramsToText(const clap_plugin_t*, clap_id id, double value, char* out, uint32_t capacity) {
    if (id != levelId) return false;
    // snprintf cuts the text to capacity; 12.5 becomes "12.5 %".
    snprintf(out, capacity, "%.1f %%", value);
    return true;
}
// atof stops at the first character that is not part of the number, so the "12.5 %" from
// paramsToText reads back as 12.5.
bool CLAP_ABI paramsFromText(const clap_plugin_t*, clap_id, const char* text, double* out) {
    *out = atof(text);
    return true;
}
// There are no samples here to place changes on, so event times are ignored and the last Level
// value in the list stays. A null list applies nothing.
void CLAP_ABI paramsFlush(const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t*) {
    for (uint32_t i = 0; in && i < in->size(in); i++) applyEvent(probeOf(p), in->get(in, i));
}
const clap_plugin_params_t params = {paramsCount, paramsInfo, paramsValue, paramsToText, paramsFromText, paramsFlush};

uint32_t CLAP_ABI portsCount(const clap_plugin_t*, bool) { return 1; }
bool CLAP_ABI portsGet(const clap_plugin_t*, uint32_t index, bool input, clap_audio_port_info_t* info) {
    if (index != 0) return false;
    memset(info, 0, sizeof *info);
    strcpy(info->name, input ? "Probe in" : "Probe out");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 1;
    info->port_type = CLAP_PORT_MONO;
    // Declares no input and output pair that may share a buffer.
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}
const clap_plugin_audio_ports_t ports = {portsCount, portsGet};

// The level as 8 bytes, one write and one read (the host's streams take and
// give them whole).
bool CLAP_ABI stateSave(const clap_plugin_t* p, const clap_ostream_t* s) {
    return s->write(s, &probeOf(p)->level, sizeof(double)) == (int64_t)sizeof(double);
}
bool CLAP_ABI stateLoad(const clap_plugin_t* p, const clap_istream_t* s) {
    double v;
    // The negated range makes NaN fail too. The level is written only after both tests, so a
    // refused state leaves the old one in place.
    if (s->read(s, &v, sizeof v) != (int64_t)sizeof v || !(v >= 0 && v <= 100)) return false;
    probeOf(p)->level = v;
    return true;
}
const clap_plugin_state_t state = {stateSave, stateLoad};

// CLAP allows host extensions to be fetched from init on. A host without the thread check is
// refused here, because probeProcess and probeOnMainThread use the pointer without testing it.
bool CLAP_ABI probeInit(const clap_plugin_t* p) {
    Probe* probe = probeOf(p);
    probe->threads = (const clap_host_thread_check_t*)probe->host->get_extension(probe->host, CLAP_EXT_THREAD_CHECK);
    return probe->threads != nullptr;
}
void CLAP_ABI probeDestroy(const clap_plugin_t* p) { free(probeOf(p)); }
bool CLAP_ABI probeActivate(const clap_plugin_t*, double rate, uint32_t, uint32_t) { return rate > 0; }
void CLAP_ABI probeDeactivate(const clap_plugin_t*) {}
bool CLAP_ABI probeStart(const clap_plugin_t*) { return true; }
void CLAP_ABI probeStop(const clap_plugin_t*) {}
void CLAP_ABI probeReset(const clap_plugin_t*) {}

clap_process_status CLAP_ABI probeProcess(const clap_plugin_t* p, const clap_process_t* process) {
    Probe* probe = probeOf(p);
    // Both questions are asked, so a host that reports one thread as audio and main at once gets
    // an error as well.
    if (!probe->threads->is_audio_thread(probe->host) || probe->threads->is_main_thread(probe->host))
        return CLAP_PROCESS_ERROR;
    const clap_input_events_t* in = process->in_events;
    // next walks the list once, which relies on CLAP's ordering of events by time. From level 0,
    // with 50 at time 2 and 100 at time 4, samples 0 to 5 come out as 0, 0, 0.5, 0.5, 1, 1. Events
    // timed past the block are applied after the loop, so the next block starts from them.
    uint32_t count = in ? in->size(in) : 0, next = 0;
    float* out = process->audio_outputs[0].data32[0];
    for (uint32_t i = 0; i < process->frames_count; i++) {
        while (next < count && in->get(in, next)->time <= i) applyEvent(probe, in->get(in, next++));
        out[i] = probe->kind == Kind::callback ? (float)probe->answers : (float)(probe->level / 100.0);
    }
    while (next < count) applyEvent(probe, in->get(in, next++));
    // Asked once the samples are written, so the answer can show in a later block at the earliest.
    if (probe->kind == Kind::callback) probe->host->request_callback(probe->host);
    if (probe->kind == Kind::rescan) {
        auto hp = (const clap_host_params_t*)probe->host->get_extension(probe->host, CLAP_EXT_PARAMS);
        // A host without the params extension gets no call, and the output is the level either
        // way.
        if (hp) hp->rescan(probe->host, 1);
    }
    return CLAP_PROCESS_CONTINUE;
}

// The tables are static and shared by the instances; each call brings its own instance in the
// plug-in pointer.
const void* CLAP_ABI probeExtension(const clap_plugin_t*, const char* id) {
    if (!strcmp(id, CLAP_EXT_PARAMS)) return &params;
    if (!strcmp(id, CLAP_EXT_AUDIO_PORTS)) return &ports;
    if (!strcmp(id, CLAP_EXT_STATE)) return &state;
    return nullptr;
}

// Each answer counted; one off the main thread ends the render.
void CLAP_ABI probeOnMainThread(const clap_plugin_t* p) {
    Probe* probe = probeOf(p);
    // An answer that fails the thread test is dropped uncounted, so the callback kind's output
    // does not rise for it.
    if (!probe->threads->is_main_thread(probe->host) || probe->threads->is_audio_thread(probe->host)) return;
    probe->answers++;
}

uint32_t CLAP_ABI factoryCount(const clap_plugin_factory_t*) { return descriptorCount; }
const clap_plugin_descriptor_t* CLAP_ABI factoryDescriptor(const clap_plugin_factory_t*, uint32_t index) {
    return index < descriptorCount ? &descriptors[index] : nullptr;
}
const clap_plugin_t* CLAP_ABI factoryCreate(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
    for (uint32_t i = 0; i < descriptorCount; i++) {
        if (strcmp(id, descriptors[i].id) != 0) continue;
        // The zeros give level 0, the default that paramsInfo reports, and no answers; threads
        // stays null until probeInit.
        Probe* probe = (Probe*)calloc(1, sizeof(Probe));
        if (!probe) return nullptr;
        probe->kind = (Kind)i;
        probe->host = host;
        // CLAP forbids host calls inside create_plugin. The call itself is the breach, so its
        // result is dropped.
        if (probe->kind == Kind::create) host->get_extension(host, CLAP_EXT_LOG);
        // The second field is plugin_data, which probeOf reads to get from the host's pointer to
        // the Probe.
        probe->face = {&descriptors[i], probe,         probeInit,  probeDestroy,   probeActivate,     probeDeactivate,
                       probeStart,      probeStop,     probeReset, probeProcess,   probeExtension,    probeOnMainThread};
        return &probe->face;
    }
    return nullptr;
}
const clap_plugin_factory_t factory = {factoryCount, factoryDescriptor, factoryCreate};

bool CLAP_ABI entryInit(const char*) { return true; }
void CLAP_ABI entryDeinit() {}
const void* CLAP_ABI entryFactory(const char* id) { return strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr; }

}  // namespace

// The symbol a CLAP host looks up by name. From here it reaches entryFactory, then factoryCreate,
// and through the instance's probeExtension the parameters, ports and state.
CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, entryInit, entryDeinit, entryFactory};
