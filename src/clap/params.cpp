// The params extension: the one parameter, the Cutoff, as the core's
// tables describe it; its value text in the core's digits with the unit;
// and the value events, which process applies at their samples and flush
// at once.
#include <string.h>

#include "../plugin/instance.h"
#include "../plugin/value_checks.h"
#include "../plugin/value_text.h"
#include "plugin.h"

namespace {

// Any thread: bytes of a NUL-terminated text that fit a field with its NUL.
void copyText(char* field, size_t capacity, const char* text) {
    size_t n = 0;
    while (text[n] && n + 1 < capacity) {
        field[n] = text[n];
        n++;
    }
    memset(field + n, 0, capacity - n);
}

// Main thread.
uint32_t CLAP_ABI paramsCount(const clap_plugin_t*) {
    return parameterCount;
}

// Main thread. The whole record is written, its text fields zero after the
// text.
bool CLAP_ABI paramsGetInfo(const clap_plugin_t* face, uint32_t index, clap_param_info_t* info) {
    if (!clapPluginOf(face) || !info || index >= (uint32_t)parameterCount) return false;
    const parameterIdentity* identity = &parameterIdentities[index];
    const parameterDescription* data = &parameterInData[index];
    info->id = identity->id;
    info->flags = identity->automatable ? (uint32_t)CLAP_PARAM_IS_AUTOMATABLE : 0u;
    info->cookie = nullptr;
    copyText(info->name, sizeof info->name, identity->name);
    copyText(info->module, sizeof info->module, "");
    info->min_value = data->minValue;
    info->max_value = data->maxValue;
    info->default_value = data->defaultValue;
    return true;
}

// Main thread: the value in force, as a state saved now would hold it.
bool CLAP_ABI paramsGetValue(const clap_plugin_t* face, clap_id id, double* value) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin || !plugin->initialized || !value || id != parameterIdCutoff) return false;
    *value = (double)instanceValueInForce(&plugin->instance, parameterIndexCutoff);
    return true;
}

// Main thread. The core's digits of the plain value, as the VST 3
// controller writes them, then " Hz": "1000.00 Hz". Neither clamped nor
// adjusted, like the VST 3 text; a NaN has no text. A buffer too small for
// the whole text gets an empty one.
bool CLAP_ABI paramsValueToText(const clap_plugin_t* face, clap_id id, double value, char* buffer,
                                uint32_t capacity) {
    if (!clapPluginOf(face) || id != parameterIdCutoff || !buffer || capacity == 0) return false;
    buffer[0] = 0;
    if (valueIsNaN(value)) return false;
    char digits[valueTextCapacity];
    formatPlainValueUtf8(value, digits);
    const char* unit = parameterIdentities[parameterIndexCutoff].unit;
    const size_t digitCount = strlen(digits), unitCount = strlen(unit);
    if (digitCount + 1 + unitCount + 1 > capacity) return false;
    memcpy(buffer, digits, digitCount);
    buffer[digitCount] = ' ';
    memcpy(buffer + digitCount + 1, unit, unitCount + 1);
    return true;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Main thread. The core's reader, after any spaces: a number, then
// nothing, or the unit ("Hz", any case) with or without a space before it,
// and spaces. Clamped into the range; text holding no number, or anything
// else after it ("1 kHz"), is refused.
bool CLAP_ABI paramsTextToValue(const clap_plugin_t* face, clap_id id, const char* text, double* value) {
    if (!clapPluginOf(face) || id != parameterIdCutoff || !text || !value) return false;
    while (isSpace(*text)) text++;
    double plain = 0.0;
    const char* end = text;
    if (!readPlainValueUtf8(text, &plain, &end)) return false;
    while (isSpace(*end)) end++;
    if ((end[0] == 'H' || end[0] == 'h') && (end[1] == 'z' || end[1] == 'Z')) end += 2;
    while (isSpace(*end)) end++;
    if (*end) return false;
    return instanceValueFromHost(parameterIndexCutoff, plain, value);
}

// Active: audio thread, never during process; inactive: main thread.
void CLAP_ABI paramsFlush(const clap_plugin_t* face, const clap_input_events_t* in, const clap_output_events_t*) {
    clapPlugin* plugin = clapPluginOf(face);
    if (!plugin || !plugin->initialized) return;
    clapApplyEventsAtOnce(plugin, in);
}

}  // namespace

// Audio or main thread. A value event of the cutoff in the core event
// space, of the size of its record, with a value the instance takes (a NaN
// it refuses). Every other event (other parameters, spaces and types) is
// for nothing here.
bool clapCutoffOfEvent(const clap_event_header_t* event, double* value) {
    if (!event || event->space_id != CLAP_CORE_EVENT_SPACE_ID || event->type != CLAP_EVENT_PARAM_VALUE) return false;
    if (event->size < sizeof(clap_event_param_value_t)) return false;
    const clap_event_param_value_t* change = (const clap_event_param_value_t*)event;
    if (change->param_id != parameterIdCutoff) return false;
    return instanceValueFromHost(parameterIndexCutoff, change->value, value);
}

// The spin flag is tried once, as in process: a state operation may hold it
// (only while active, when flush runs on the audio thread).
void clapApplyEventsAtOnce(clapPlugin* plugin, const clap_input_events_t* events) {
    if (!events || !events->size || !events->get) return;
    const bool locked = instancePassBegin(&plugin->instance);
    const uint32_t count = events->size(events);
    for (uint32_t i = 0; i < count; i++) {
        double value = 0.0;
        if (clapCutoffOfEvent(events->get(events, i), &value))
            instanceApply(&plugin->instance, locked, parameterIndexCutoff, value);
    }
    instancePassEnd(&plugin->instance, locked);
}

const clap_plugin_params_t clapParams = {paramsCount,       paramsGetInfo,     paramsGetValue,
                                         paramsValueToText, paramsTextToValue, paramsFlush};
