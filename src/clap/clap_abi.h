// Our declarations of the CLAP 1.2 binary interface: the structures, ids and
// constants this plug-in and its tests use, declared in the interface's
// order with its field types, so that natural alignment gives its layout.
// Every size and offset a host reads is checked below; the layout is the
// same on Linux x86-64 and AArch64, Windows x64 and macOS (natural
// alignment, no packing, 8-byte pointers).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform.h"

extern "C" {

// Sets out the binary contract between host and plug-in as plain structures and tables of function
// pointers. Control enters at the entry structure, whose get_factory turns an id string into an
// untyped pointer that the caller casts to the matching factory table; a factory makes an
// instance, and the instance's get_extension hands out further tables the same way. Outside the
// entry, a function's first argument is the object it acts on, which leads the callee back to its
// own state through plugin_data, host_data, ctx or a similar field. Audio and events reach an
// instance in one clap_process_t per block. The static assertions at the end turn a moved field
// into a compile error.
typedef uint32_t clap_id;
typedef int32_t clap_process_status;

// Twelve bytes with 4-byte alignment, so where a pointer follows this structure four padding bytes
// come between them and the pointer lands at offset 16.
struct clap_version_t {
    uint32_t major, minor, revision;
};

// The version this plug-in implements; a host of any 1.x loads it.
#define CLAP_VERSION_INIT {1u, 2u, 10u}

// Both sizes include the terminating zero, so a name holds at most 255 bytes of text. They are
// array bounds inside structures the host reads, so changing either one would move the fields
// behind the arrays.
enum : uint32_t { CLAP_NAME_SIZE = 256, CLAP_PATH_SIZE = 1024 };
// All 32 bits set, so no real parameter or port may use this value as its id. The fixed underlying
// type keeps the constant a clap_id in comparisons.
enum : clap_id { CLAP_INVALID_ID = 0xFFFFFFFFu };

// ------------------------------------------------------------ entry, factory

struct clap_plugin_entry_t {
    clap_version_t clap_version;
    // Runs before the first get_factory call; deinit is its counterpart once the factories are no
    // longer in use.
    bool(CLAP_ABI* init)(const char* plugin_path);
    void(CLAP_ABI* deinit)(void);
    // The id string decides what type the result has, so the caller must cast to the table that
    // belongs to the id it passed. Null says that the factory is not offered.
    const void*(CLAP_ABI* get_factory)(const char* factory_id);
};

// Declared ahead because create_plugin below names both types before their definitions. A pointer
// to an incomplete type is enough there.
struct clap_host_t;
struct clap_plugin_t;

// One plug-in's static description. The strings are borrowed pointers, so they must outlive the
// host's use of them; literals or static storage meet that.
struct clap_plugin_descriptor_t {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    // There is no count field: the array ends with a null pointer, and a list without it would be
    // read past its end.
    const char* const* features;
};

struct clap_plugin_factory_t {
    uint32_t(CLAP_ABI* get_plugin_count)(const clap_plugin_factory_t* factory);
    // Valid indices run from 0 to get_plugin_count() - 1.
    const clap_plugin_descriptor_t*(CLAP_ABI* get_plugin_descriptor)(const clap_plugin_factory_t* factory,
                                                                     uint32_t index);
    // plugin_id is matched by its text against the id of a descriptor, and null reports failure.
    // The new instance may keep the host pointer but must not call through it until its own init
    // runs.
    const clap_plugin_t*(CLAP_ABI* create_plugin)(const clap_plugin_factory_t* factory, const clap_host_t* host,
                                                   const char* plugin_id);
};

// Ids are compared by content, as with strcmp, because host and plug-in each hold their own copy
// of the string at different addresses.
#define CLAP_PLUGIN_FACTORY_ID "clap.plugin-factory"

// -------------------------------------------------------------- host, plugin

struct clap_host_t {
    clap_version_t clap_version;
    // Belongs to the host; the plug-in passes the whole clap_host_t back and leaves this pointer
    // alone.
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Usable from the plug-in's init onwards. The returned table stays the host's property, and
    // null means the host lacks that extension, so the result needs a check before use.
    const void*(CLAP_ABI* get_extension)(const clap_host_t* host, const char* extension_id);
    // The three requests only ask: the host acts later, at a time of its choosing, and they may be
    // made from any thread.
    void(CLAP_ABI* request_restart)(const clap_host_t* host);
    void(CLAP_ABI* request_process)(const clap_host_t* host);
    // Answered by a later call to the plug-in's on_main_thread, which is how work gets from the
    // audio thread to the main thread.
    void(CLAP_ABI* request_callback)(const clap_host_t* host);
};

struct clap_process_t;

// One instance, as twelve 8-byte slots. The host calls by slot position and not by name, so
// reordering two members with the same signature would compile here and still call the wrong
// function.
struct clap_plugin_t {
    const clap_plugin_descriptor_t* desc;
    // The plug-in's own pointer, through which the static callbacks find the instance they were
    // called for.
    void* plugin_data;
    // First call on a new instance; host extensions are looked up here. After a false return the
    // host goes on to destroy the instance.
    bool(CLAP_ABI* init)(const clap_plugin_t* plugin);
    void(CLAP_ABI* destroy)(const clap_plugin_t* plugin);
    // Gives the bounds that frames_count keeps to in process until deactivate. Buffers are sized
    // here from max_frames_count, because process runs on the audio thread, where allocation can
    // block.
    bool(CLAP_ABI* activate)(const clap_plugin_t* plugin, double sample_rate, uint32_t min_frames_count,
                             uint32_t max_frames_count);
    void(CLAP_ABI* deactivate)(const clap_plugin_t* plugin);
    // Comes between activate and the first process; stop_processing must in turn come before
    // deactivate. These two run on the audio thread, while activate and deactivate belong to the
    // main thread.
    bool(CLAP_ABI* start_processing)(const clap_plugin_t* plugin);
    void(CLAP_ABI* stop_processing)(const clap_plugin_t* plugin);
    // Clears running state such as delay lines and envelopes, while parameter values stay as they
    // are.
    void(CLAP_ABI* reset)(const clap_plugin_t* plugin);
    clap_process_status(CLAP_ABI* process)(const clap_plugin_t* plugin, const clap_process_t* process);
    // The id selects the type of the returned table, as with the entry's get_factory. The table
    // must stay valid for the life of the instance, so it is usually a static constant.
    const void*(CLAP_ABI* get_extension)(const clap_plugin_t* plugin, const char* id);
    void(CLAP_ABI* on_main_thread)(const clap_plugin_t* plugin);
};

// ------------------------------------------------------------------- events

struct clap_event_header_t {
    // Counts the whole event and not just this header: 56 for a parameter value, 40 for a note. A
    // reader can therefore copy or skip a type it does not know.
    uint32_t size;
    // Sample offset inside the current block, from 0 to frames_count - 1, and not a running time.
    uint32_t time;
    // Must be tested before type: a type number has meaning only within its space, so 5 is a
    // parameter value in the core space and something else in another.
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};

enum : uint16_t { CLAP_CORE_EVENT_SPACE_ID = 0 };
// Bits to be combined, so they are tested with & and not compared for equality.
enum : uint32_t { CLAP_EVENT_IS_LIVE = 1, CLAP_EVENT_DONT_RECORD = 2 };
// The numbers are part of the interface and cannot be reassigned. The 16-bit underlying type
// matches the header's type field, so storing one needs no narrowing.
enum : uint16_t {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

// Two gaps come from alignment: param_id ends at 20 and cookie starts at 24; key ends at 42 and
// value starts at 48. The total is 56 bytes.
struct clap_event_param_value_t {
    clap_event_header_t header;
    clap_id param_id;
    // Either the pointer the plug-in gave in clap_param_info_t or null, so a receiver must be able
    // to fall back to param_id.
    void* cookie;
    // This and the next three fields are signed because -1 is a wildcard: with -1 in all four the
    // value applies to the whole plug-in, otherwise to the matching notes.
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

// Same field positions as clap_event_param_value_t, with a different meaning for the last: amount
// is an offset on top of the parameter's value and does not replace it. The header's type tells
// the two apart.
struct clap_event_param_mod_t {
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double amount;
};

// Sent in pairs around a user's edit, so that the host can record one continuous movement. With no
// 8-byte member the structure is 20 bytes and needs only 4-byte alignment.
struct clap_event_param_gesture_t {
    clap_event_header_t header;
    clap_id param_id;
};

// Shared by the note on, off, choke and end events; only header.type distinguishes them. key ends
// at 26, so six padding bytes put velocity at 32.
struct clap_event_note_t {
    clap_event_header_t header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double velocity;
};

struct clap_event_transport_t {
    clap_event_header_t header;
    // Says which of the following fields hold valid data, so a reader tests the matching bit
    // before using tempo or a position.
    uint32_t flags;
    // The 64-bit positions, in beats and in seconds, are fixed-point numbers and must be scaled
    // before being used as plain beats or seconds.
    int64_t song_pos_beats;
    int64_t song_pos_seconds;
    double tempo;
    double tempo_inc;
    int64_t loop_start_beats;
    int64_t loop_end_beats;
    int64_t loop_start_seconds;
    int64_t loop_end_seconds;
    int64_t bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};

struct clap_event_midi_t {
    clap_event_header_t header;
    // Unsigned, unlike the port_index of a note event, since a raw MIDI message has no wildcard
    // port.
    uint16_t port_index;
    // Starts at offset 18 and ends at 21; three bytes of tail padding then bring the event to 24,
    // a multiple of its 4-byte alignment.
    uint8_t data[3];
};

// Events are read by index from 0 to size() - 1 and come in order of time, which lets process
// split a block at each change in a single pass. An event pointer stays the host's and is not to
// be kept after the call.
struct clap_input_events_t {
    void* ctx;
    uint32_t(CLAP_ABI* size)(const clap_input_events_t* list);
    const clap_event_header_t*(CLAP_ABI* get)(const clap_input_events_t* list, uint32_t index);
};

struct clap_output_events_t {
    void* ctx;
    // The list takes a copy, so the event may live on the caller's stack. False means it was not
    // accepted, for example because the list is full. Events are pushed in order of time.
    bool(CLAP_ABI* try_push)(const clap_output_events_t* list, const clap_event_header_t* event);
};

// --------------------------------------------------------------- processing

struct clap_audio_buffer_t {
    // An array of channel_count pointers, one to each channel's samples. The host fills either
    // data32 or data64 according to the sample size in use.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // Bit n is a hint that channel n holds one value throughout the block; 3 marks both channels
    // of a stereo port. The samples must still be written in full, as the reader may ignore the
    // mask.
    uint64_t constant_mask;
};

struct clap_process_t {
    // Running sample counter, or -1 when the host has none; it is signed for that reason.
    int64_t steady_time;
    uint32_t frames_count;
    // Null when the host runs without a transport, so it needs a check before use.
    const clap_event_transport_t* transport;
    // One element per port, not per channel. Inputs are const, while the output array is writable
    // so that the plug-in can set constant_mask.
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
};

// The values process may return. Error is 0, so a zero-initialised status reads as a failure and
// success has to be stated.
enum : clap_process_status {
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};

// --------------------------------------------------------------- extensions

#define CLAP_EXT_AUDIO_PORTS "clap.audio-ports"
// The same string asked of the plug-in yields clap_plugin_params_t and asked of the host yields
// clap_host_params_t, so the cast depends on the side that was asked.
#define CLAP_EXT_PARAMS "clap.params"
#define CLAP_EXT_STATE "clap.state"
#define CLAP_EXT_LATENCY "clap.latency"
#define CLAP_EXT_TAIL "clap.tail"
// This id and the log id are asked of the host only; the tables behind them take a clap_host_t.
#define CLAP_EXT_THREAD_CHECK "clap.thread-check"
#define CLAP_EXT_LOG "clap.log"
// Values for port_type, compared as text. They must agree with channel_count: 1 for mono, 2 for
// stereo.
#define CLAP_PORT_MONO "mono"
#define CLAP_PORT_STEREO "stereo"

struct clap_audio_port_info_t {
    clap_id id;
    // The text lies inside the structure, so the callee copies it in, cut to fit with its
    // terminator, and no string lifetime is involved. With the 4-byte id before it, the array ends
    // at 260, where flags follows without a gap.
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // Id of the port on the opposite side that may share its buffer with this one, or
    // CLAP_INVALID_ID if there is none. A named pair means that input and output pointers can be
    // equal during process.
    clap_id in_place_pair;
};

// Independent bits: a main port that also accepts double samples carries 1 + 2 = 3.
enum : uint32_t {
    CLAP_AUDIO_PORT_IS_MAIN = 1,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 2,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 4,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 8,
};

// is_input chooses between two separate lists, each numbered from 0, so index 0 is valid once for
// the inputs and once for the outputs.
struct clap_plugin_audio_ports_t {
    uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin, bool is_input);
    bool(CLAP_ABI* get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
};

struct clap_param_info_t {
    // The lasting name of the parameter: automation and saved projects refer to it, so it must not
    // change between versions, whereas the index used to list parameters may.
    clap_id id;
    uint32_t flags;
    // Handed back in parameter events so that the plug-in can skip the lookup by id. It may be
    // left null.
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    // Bounds and default are in the same plain units as the value field of an event, not
    // normalised to 0..1.
    double min_value;
    double max_value;
    double default_value;
};

// Bits to be combined: a stepped, automatable parameter has 1 + 32 = 33. The values are not
// consecutive, and closing the gaps would change what a host reads.
enum : uint32_t {
    CLAP_PARAM_IS_STEPPED = 1,
    CLAP_PARAM_IS_PERIODIC = 2,
    CLAP_PARAM_IS_HIDDEN = 4,
    CLAP_PARAM_IS_READONLY = 8,
    CLAP_PARAM_IS_BYPASS = 16,
    CLAP_PARAM_IS_AUTOMATABLE = 32,
    CLAP_PARAM_IS_MODULATABLE = 1024,
    CLAP_PARAM_REQUIRES_PROCESS = 32768,
};

struct clap_plugin_params_t {
    uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin);
    // The only function here that takes an index; the value and text functions take the id found
    // in the filled structure.
    bool(CLAP_ABI* get_info)(const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool(CLAP_ABI* get_value)(const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    // out_buffer_capacity includes the terminating zero, so at most capacity - 1 bytes of text
    // fit.
    bool(CLAP_ABI* value_to_text)(const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer,
                                  uint32_t out_buffer_capacity);
    bool(CLAP_ABI* text_to_value)(const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text,
                                  double* out_value);
    // Delivers parameter events when process is not being called, and never runs at the same time
    // as process. Both paths should treat an event alike, or a value would depend on whether audio
    // is running.
    void(CLAP_ABI* flush)(const clap_plugin_t* plugin, const clap_input_events_t* in,
                          const clap_output_events_t* out);
};

struct clap_istream_t {
    void* ctx;
    // Returns the bytes actually read, 0 at the end and -1 on error. A short count is normal, so a
    // reader loops: asked for 100 and given 60, it asks again for 40.
    int64_t(CLAP_ABI* read)(const clap_istream_t* stream, void* buffer, uint64_t size);
};

struct clap_ostream_t {
    void* ctx;
    // May accept fewer bytes than offered and returns how many, or -1 on error, so a writer goes
    // on from that point until everything is out.
    int64_t(CLAP_ABI* write)(const clap_ostream_t* stream, const void* buffer, uint64_t size);
};

// load gets the bytes save once wrote, perhaps from another session or an older plug-in version,
// so the format must stay readable.
struct clap_plugin_state_t {
    bool(CLAP_ABI* save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool(CLAP_ABI* load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
};

struct clap_plugin_latency_t {
    // In samples at the active sample rate, so a delay held in milliseconds has to be converted
    // first.
    uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
};

struct clap_plugin_tail_t {
    // In samples: how long output goes on after the input falls silent. Values from INT32_MAX
    // upwards stand for an endless tail.
    uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
};

// Host extensions the tests' host offers.
struct clap_host_thread_check_t {
    bool(CLAP_ABI* is_main_thread)(const clap_host_t* host);
    bool(CLAP_ABI* is_audio_thread)(const clap_host_t* host);
};

// Callable from any thread, the audio thread included. severity is a plain 32-bit integer, so no
// enumeration type crosses the boundary.
struct clap_host_log_t {
    void(CLAP_ABI* log)(const clap_host_t* host, int32_t severity, const char* msg);
};

// Host extensions the plug-in calls after a preset load: the values changed
// (params rescan with CLAP_PARAM_RESCAN_VALUES) and the state with them
// (state mark_dirty). Their ids are the plug-in extensions' ids.
struct clap_host_params_t {
    void(CLAP_ABI* rescan)(const clap_host_t* host, uint32_t flags);
    void(CLAP_ABI* clear)(const clap_host_t* host, clap_id param_id, uint32_t flags);
    // Asks the host to arrange a parameter exchange through flush or process, for when no process
    // call may be coming.
    void(CLAP_ABI* request_flush)(const clap_host_t* host);
};

// Bits for the flags argument of rescan. VALUES covers changed values only; ALL announces a
// changed parameter list and is for a deactivated plug-in.
enum : uint32_t {
    CLAP_PARAM_RESCAN_VALUES = 1,
    CLAP_PARAM_RESCAN_TEXT = 2,
    CLAP_PARAM_RESCAN_INFO = 4,
    CLAP_PARAM_RESCAN_ALL = 8,
};

struct clap_host_state_t {
    void(CLAP_ABI* mark_dirty)(const clap_host_t* host);
};

// ------------------------------------------------------------------ presets
//
// The preset-discovery factory (reached through clap_entry.get_factory): it
// makes providers, which tell a host's indexer where the presets lie and
// report each one to the host's metadata receiver. The preset-load
// extension of an instance loads what a provider reported, and tells the
// host through the host's table of the same id. Each id has a
// compatibility twin, the last draft's, with the same tables.

#define CLAP_PRESET_DISCOVERY_FACTORY_ID "clap.preset-discovery-factory/2"
#define CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT "clap.preset-discovery-factory/draft-2"
#define CLAP_EXT_PRESET_LOAD "clap.preset-load/2"
// The draft mark sits before the slash here but after it in the factory's twin, so neither
// compatibility id can be built from its main id by a common suffix.
#define CLAP_EXT_PRESET_LOAD_COMPAT "clap.preset-load.draft/2"

typedef uint64_t clap_timestamp;  // seconds since 1970-01-01 00:00 UTC; 0 unknown
enum : clap_timestamp { CLAP_TIMESTAMP_UNKNOWN = 0 };

// Location kinds and preset flags: plain uint32_t in every field and argument.
enum : uint32_t { CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1 };
enum : uint32_t {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 2,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 4,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 8,
};

// A plug-in is named by format and id together, since the id alone does not say which format it
// belongs to.
struct clap_universal_plugin_id_t {
    const char* abi;  // "clap", "vst3", ...
    const char* id;
};

struct clap_preset_discovery_filetype_t {
    const char* name;
    const char* description;     // may be null
    const char* file_extension;  // without the dot; null or empty: every file
};

struct clap_preset_discovery_location_t {
    uint32_t flags;
    const char* name;
    // Decides how location is read: a path for FILE, null for PLUGIN, where the presets lie inside
    // the plug-in itself. It must be looked at before the string is touched.
    uint32_t kind;
    const char* location;  // LOCATION_PLUGIN: null
};

struct clap_preset_discovery_soundpack_t {
    uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    clap_timestamp release_timestamp;
};

// Works as a sequence: begin_preset opens a preset, and the add_ and set_ calls after it describe
// that preset until the next begin_preset.
struct clap_preset_discovery_metadata_receiver_t {
    void* receiver_data;
    void(CLAP_ABI* on_error)(const clap_preset_discovery_metadata_receiver_t* receiver, int32_t os_error,
                             const char* error_message);
    // load_key tells apart several presets in one location and comes back unchanged in
    // from_location. A false return asks the provider to stop reporting.
    bool(CLAP_ABI* begin_preset)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* name,
                                 const char* load_key);
    void(CLAP_ABI* add_plugin_id)(const clap_preset_discovery_metadata_receiver_t* receiver,
                                  const clap_universal_plugin_id_t* plugin_id);
    void(CLAP_ABI* set_soundpack_id)(const clap_preset_discovery_metadata_receiver_t* receiver,
                                     const char* soundpack_id);
    void(CLAP_ABI* set_flags)(const clap_preset_discovery_metadata_receiver_t* receiver, uint32_t flags);
    void(CLAP_ABI* add_creator)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* creator);
    void(CLAP_ABI* set_description)(const clap_preset_discovery_metadata_receiver_t* receiver,
                                    const char* description);
    // CLAP_TIMESTAMP_UNKNOWN fills in for a time that is not known.
    void(CLAP_ABI* set_timestamps)(const clap_preset_discovery_metadata_receiver_t* receiver,
                                   clap_timestamp creation_time, clap_timestamp modification_time);
    void(CLAP_ABI* add_feature)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* feature);
    void(CLAP_ABI* add_extra_info)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* key,
                                   const char* value);
};

struct clap_preset_discovery_provider_descriptor_t {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;  // may be null
};

struct clap_preset_discovery_provider_t {
    const clap_preset_discovery_provider_descriptor_t* desc;
    void* provider_data;
    // The place to declare file types and locations to the indexer that was given to create; a
    // false return leaves the provider unusable.
    bool(CLAP_ABI* init)(const clap_preset_discovery_provider_t* provider);
    void(CLAP_ABI* destroy)(const clap_preset_discovery_provider_t* provider);
    // Called for a location the provider declared, or for a file found beneath one, with the kind
    // and string in the same form as in the declaration. Results go to the receiver and not into
    // the return value, which only reports success.
    bool(CLAP_ABI* get_metadata)(const clap_preset_discovery_provider_t* provider, uint32_t location_kind,
                                 const char* location, const clap_preset_discovery_metadata_receiver_t* receiver);
    const void*(CLAP_ABI* get_extension)(const clap_preset_discovery_provider_t* provider, const char* extension_id);
};

// The host's side of discovery. Its declare_ functions are for the provider's init, and a false
// return means that the declaration was refused.
struct clap_preset_discovery_indexer_t {
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool(CLAP_ABI* declare_filetype)(const clap_preset_discovery_indexer_t* indexer,
                                     const clap_preset_discovery_filetype_t* filetype);
    bool(CLAP_ABI* declare_location)(const clap_preset_discovery_indexer_t* indexer,
                                     const clap_preset_discovery_location_t* location);
    bool(CLAP_ABI* declare_soundpack)(const clap_preset_discovery_indexer_t* indexer,
                                      const clap_preset_discovery_soundpack_t* soundpack);
    const void*(CLAP_ABI* get_extension)(const clap_preset_discovery_indexer_t* indexer, const char* extension_id);
};

struct clap_preset_discovery_factory_t {
    uint32_t(CLAP_ABI* count)(const clap_preset_discovery_factory_t* factory);
    const clap_preset_discovery_provider_descriptor_t*(CLAP_ABI* get_descriptor)(
        const clap_preset_discovery_factory_t* factory, uint32_t index);
    // provider_id is the id of one of the descriptors, and null reports failure. The provider made
    // here is released through its own destroy.
    const clap_preset_discovery_provider_t*(CLAP_ABI* create)(const clap_preset_discovery_factory_t* factory,
                                                             const clap_preset_discovery_indexer_t* indexer,
                                                             const char* provider_id);
};

struct clap_plugin_preset_load_t {
    // Takes the same kind, location and load_key that discovery reported, so a preset can be
    // loaded without the provider being present.
    bool(CLAP_ABI* from_location)(const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                                  const char* load_key);
};

// The answer to from_location: loaded after success, on_error after failure, with the same kind,
// location and key so that the host can match the reply to its request.
struct clap_host_preset_load_t {
    void(CLAP_ABI* on_error)(const clap_host_t* host, uint32_t location_kind, const char* location,
                             const char* load_key, int32_t os_error, const char* msg);
    void(CLAP_ABI* loaded)(const clap_host_t* host, uint32_t location_kind, const char* location,
                           const char* load_key);
};

}  // extern "C"

// ------------------------------------------------------------------ layouts
//
// Sizes, alignments and offsets as a host reads them: the same on every
// target this module is built for.

#define CLAP_LAYOUT(type, size, align) \
    static_assert(sizeof(type) == (size) && alignof(type) == (align), #type " size and alignment")
// Used with CLAP_LAYOUT: the offsets catch two swapped fields that leave the total size unchanged,
// and the size catches a member added at the end. The stringised names make the failing field show
// up in the compiler's message.
#define CLAP_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)

// The ground for the numbers below. Where int64_t aligns to 4, for instance, song_pos_beats would
// move from 24 to 20.
static_assert(sizeof(void*) == 8 && sizeof(bool) == 1 && alignof(double) == 8 && alignof(int64_t) == 8,
              "a 64-bit target with natural alignment");

CLAP_LAYOUT(clap_version_t, 12, 4);
CLAP_AT(clap_version_t, minor, 4);
CLAP_AT(clap_version_t, revision, 8);

// 12 bytes of version, 4 of padding and three pointers: 16 + 24 = 40.
CLAP_LAYOUT(clap_plugin_entry_t, 40, 8);
CLAP_AT(clap_plugin_entry_t, clap_version, 0);
CLAP_AT(clap_plugin_entry_t, init, 16);
CLAP_AT(clap_plugin_entry_t, deinit, 24);
CLAP_AT(clap_plugin_entry_t, get_factory, 32);

CLAP_LAYOUT(clap_plugin_factory_t, 24, 8);
CLAP_AT(clap_plugin_factory_t, get_plugin_count, 0);
CLAP_AT(clap_plugin_factory_t, get_plugin_descriptor, 8);
CLAP_AT(clap_plugin_factory_t, create_plugin, 16);

// 16 bytes up to the first pointer plus nine pointers: 16 + 72 = 88.
CLAP_LAYOUT(clap_plugin_descriptor_t, 88, 8);
CLAP_AT(clap_plugin_descriptor_t, id, 16);
CLAP_AT(clap_plugin_descriptor_t, name, 24);
CLAP_AT(clap_plugin_descriptor_t, vendor, 32);
CLAP_AT(clap_plugin_descriptor_t, url, 40);
CLAP_AT(clap_plugin_descriptor_t, manual_url, 48);
CLAP_AT(clap_plugin_descriptor_t, support_url, 56);
CLAP_AT(clap_plugin_descriptor_t, version, 64);
CLAP_AT(clap_plugin_descriptor_t, description, 72);
CLAP_AT(clap_plugin_descriptor_t, features, 80);

CLAP_LAYOUT(clap_plugin_t, 96, 8);
CLAP_AT(clap_plugin_t, desc, 0);
CLAP_AT(clap_plugin_t, plugin_data, 8);
CLAP_AT(clap_plugin_t, init, 16);
CLAP_AT(clap_plugin_t, destroy, 24);
CLAP_AT(clap_plugin_t, activate, 32);
CLAP_AT(clap_plugin_t, deactivate, 40);
CLAP_AT(clap_plugin_t, start_processing, 48);
CLAP_AT(clap_plugin_t, stop_processing, 56);
CLAP_AT(clap_plugin_t, reset, 64);
CLAP_AT(clap_plugin_t, process, 72);
CLAP_AT(clap_plugin_t, get_extension, 80);
CLAP_AT(clap_plugin_t, on_main_thread, 88);

CLAP_LAYOUT(clap_host_t, 88, 8);
CLAP_AT(clap_host_t, host_data, 16);
CLAP_AT(clap_host_t, name, 24);
CLAP_AT(clap_host_t, vendor, 32);
CLAP_AT(clap_host_t, url, 40);
CLAP_AT(clap_host_t, version, 48);
CLAP_AT(clap_host_t, get_extension, 56);
CLAP_AT(clap_host_t, request_restart, 64);
CLAP_AT(clap_host_t, request_process, 72);
CLAP_AT(clap_host_t, request_callback, 80);

// The 4-byte frames_count at 8 is followed by padding up to 16, while the two port counts at 40
// and 44 share one 8-byte slot and need none.
CLAP_LAYOUT(clap_process_t, 64, 8);
CLAP_AT(clap_process_t, steady_time, 0);
CLAP_AT(clap_process_t, frames_count, 8);
CLAP_AT(clap_process_t, transport, 16);
CLAP_AT(clap_process_t, audio_inputs, 24);
CLAP_AT(clap_process_t, audio_outputs, 32);
CLAP_AT(clap_process_t, audio_inputs_count, 40);
CLAP_AT(clap_process_t, audio_outputs_count, 44);
CLAP_AT(clap_process_t, in_events, 48);
CLAP_AT(clap_process_t, out_events, 56);

CLAP_LAYOUT(clap_audio_buffer_t, 32, 8);
CLAP_AT(clap_audio_buffer_t, data64, 8);
CLAP_AT(clap_audio_buffer_t, channel_count, 16);
CLAP_AT(clap_audio_buffer_t, latency, 20);
CLAP_AT(clap_audio_buffer_t, constant_mask, 24);

CLAP_LAYOUT(clap_event_header_t, 16, 4);
CLAP_AT(clap_event_header_t, time, 4);
CLAP_AT(clap_event_header_t, space_id, 8);
CLAP_AT(clap_event_header_t, type, 10);
CLAP_AT(clap_event_header_t, flags, 12);

CLAP_LAYOUT(clap_event_param_value_t, 56, 8);
CLAP_AT(clap_event_param_value_t, param_id, 16);
CLAP_AT(clap_event_param_value_t, cookie, 24);
CLAP_AT(clap_event_param_value_t, note_id, 32);
CLAP_AT(clap_event_param_value_t, port_index, 36);
CLAP_AT(clap_event_param_value_t, channel, 38);
CLAP_AT(clap_event_param_value_t, key, 40);
CLAP_AT(clap_event_param_value_t, value, 48);

CLAP_LAYOUT(clap_event_param_mod_t, 56, 8);
CLAP_AT(clap_event_param_mod_t, param_id, 16);
CLAP_AT(clap_event_param_mod_t, amount, 48);

CLAP_LAYOUT(clap_event_param_gesture_t, 20, 4);
CLAP_AT(clap_event_param_gesture_t, param_id, 16);

CLAP_LAYOUT(clap_event_note_t, 40, 8);
CLAP_AT(clap_event_note_t, note_id, 16);
CLAP_AT(clap_event_note_t, port_index, 20);
CLAP_AT(clap_event_note_t, channel, 22);
CLAP_AT(clap_event_note_t, key, 24);
CLAP_AT(clap_event_note_t, velocity, 32);

// The last two 16-bit fields end exactly at 104, a multiple of 8, so there is no tail padding.
CLAP_LAYOUT(clap_event_transport_t, 104, 8);
CLAP_AT(clap_event_transport_t, flags, 16);
CLAP_AT(clap_event_transport_t, song_pos_beats, 24);
CLAP_AT(clap_event_transport_t, song_pos_seconds, 32);
CLAP_AT(clap_event_transport_t, tempo, 40);
CLAP_AT(clap_event_transport_t, tempo_inc, 48);
CLAP_AT(clap_event_transport_t, loop_start_beats, 56);
CLAP_AT(clap_event_transport_t, loop_end_beats, 64);
CLAP_AT(clap_event_transport_t, loop_start_seconds, 72);
CLAP_AT(clap_event_transport_t, loop_end_seconds, 80);
CLAP_AT(clap_event_transport_t, bar_start, 88);
CLAP_AT(clap_event_transport_t, bar_number, 96);
CLAP_AT(clap_event_transport_t, tsig_num, 100);
CLAP_AT(clap_event_transport_t, tsig_denom, 102);

CLAP_LAYOUT(clap_event_midi_t, 24, 4);
CLAP_AT(clap_event_midi_t, port_index, 16);
CLAP_AT(clap_event_midi_t, data, 18);

CLAP_LAYOUT(clap_input_events_t, 24, 8);
CLAP_AT(clap_input_events_t, size, 8);
CLAP_AT(clap_input_events_t, get, 16);

CLAP_LAYOUT(clap_output_events_t, 16, 8);
CLAP_AT(clap_output_events_t, try_push, 8);

// in_place_pair ends at 284, and four bytes of tail padding round the size up to 288.
CLAP_LAYOUT(clap_audio_port_info_t, 288, 8);
CLAP_AT(clap_audio_port_info_t, name, 4);
CLAP_AT(clap_audio_port_info_t, flags, 260);
CLAP_AT(clap_audio_port_info_t, channel_count, 264);
CLAP_AT(clap_audio_port_info_t, port_type, 272);
CLAP_AT(clap_audio_port_info_t, in_place_pair, 280);

CLAP_LAYOUT(clap_plugin_audio_ports_t, 16, 8);
CLAP_AT(clap_plugin_audio_ports_t, get, 8);

// 16 bytes before the name, then 16 + 256 = 272 for module, 272 + 1024 = 1296 for the first
// double, and three doubles to reach 1320.
CLAP_LAYOUT(clap_param_info_t, 1320, 8);
CLAP_AT(clap_param_info_t, flags, 4);
CLAP_AT(clap_param_info_t, cookie, 8);
CLAP_AT(clap_param_info_t, name, 16);
CLAP_AT(clap_param_info_t, module, 272);
CLAP_AT(clap_param_info_t, min_value, 1296);
CLAP_AT(clap_param_info_t, max_value, 1304);
CLAP_AT(clap_param_info_t, default_value, 1312);

CLAP_LAYOUT(clap_plugin_params_t, 48, 8);
CLAP_AT(clap_plugin_params_t, get_info, 8);
CLAP_AT(clap_plugin_params_t, get_value, 16);
CLAP_AT(clap_plugin_params_t, value_to_text, 24);
CLAP_AT(clap_plugin_params_t, text_to_value, 32);
CLAP_AT(clap_plugin_params_t, flush, 40);

CLAP_LAYOUT(clap_istream_t, 16, 8);
CLAP_AT(clap_istream_t, read, 8);
CLAP_LAYOUT(clap_ostream_t, 16, 8);
CLAP_AT(clap_ostream_t, write, 8);
CLAP_LAYOUT(clap_plugin_state_t, 16, 8);
CLAP_AT(clap_plugin_state_t, load, 8);
CLAP_LAYOUT(clap_plugin_latency_t, 8, 8);
CLAP_LAYOUT(clap_plugin_tail_t, 8, 8);
CLAP_LAYOUT(clap_host_thread_check_t, 16, 8);
CLAP_AT(clap_host_thread_check_t, is_audio_thread, 8);
CLAP_LAYOUT(clap_host_log_t, 8, 8);
CLAP_LAYOUT(clap_host_params_t, 24, 8);
CLAP_AT(clap_host_params_t, clear, 8);
CLAP_AT(clap_host_params_t, request_flush, 16);
CLAP_LAYOUT(clap_host_state_t, 8, 8);

CLAP_LAYOUT(clap_timestamp, 8, 8);
CLAP_LAYOUT(clap_universal_plugin_id_t, 16, 8);
CLAP_AT(clap_universal_plugin_id_t, id, 8);

CLAP_LAYOUT(clap_preset_discovery_filetype_t, 24, 8);
CLAP_AT(clap_preset_discovery_filetype_t, description, 8);
CLAP_AT(clap_preset_discovery_filetype_t, file_extension, 16);

CLAP_LAYOUT(clap_preset_discovery_location_t, 32, 8);
CLAP_AT(clap_preset_discovery_location_t, flags, 0);
CLAP_AT(clap_preset_discovery_location_t, name, 8);
CLAP_AT(clap_preset_discovery_location_t, kind, 16);
CLAP_AT(clap_preset_discovery_location_t, location, 24);

CLAP_LAYOUT(clap_preset_discovery_soundpack_t, 64, 8);
CLAP_AT(clap_preset_discovery_soundpack_t, id, 8);
CLAP_AT(clap_preset_discovery_soundpack_t, name, 16);
CLAP_AT(clap_preset_discovery_soundpack_t, description, 24);
CLAP_AT(clap_preset_discovery_soundpack_t, homepage_url, 32);
CLAP_AT(clap_preset_discovery_soundpack_t, vendor, 40);
CLAP_AT(clap_preset_discovery_soundpack_t, image_path, 48);
CLAP_AT(clap_preset_discovery_soundpack_t, release_timestamp, 56);

// One data pointer and ten functions: 11 * 8 = 88.
CLAP_LAYOUT(clap_preset_discovery_metadata_receiver_t, 88, 8);
CLAP_AT(clap_preset_discovery_metadata_receiver_t, on_error, 8);
CLAP_AT(clap_preset_discovery_metadata_receiver_t, begin_preset, 16);
CLAP_AT(clap_preset_discovery_metadata_receiver_t, add_plugin_id, 24);
CLAP_AT(clap_preset_discovery_metadata_receiver_t, set_soundpack_id, 32);
CLAP_AT(clap_preset_discovery_metadata_receiver_t, set_flags, 40);
CLAP_AT(clap_preset_discovery_metadata_receiver_t, add_creator, 48);
CLAP_AT(clap_preset_discovery_metadata_receiver_t, set_description, 56);
CLAP_AT(clap_preset_discovery_metadata_receiver_t, set_timestamps, 64);
CLAP_AT(clap_preset_discovery_metadata_receiver_t, add_feature, 72);
CLAP_AT(clap_preset_discovery_metadata_receiver_t, add_extra_info, 80);

CLAP_LAYOUT(clap_preset_discovery_provider_descriptor_t, 40, 8);
CLAP_AT(clap_preset_discovery_provider_descriptor_t, id, 16);
CLAP_AT(clap_preset_discovery_provider_descriptor_t, name, 24);
CLAP_AT(clap_preset_discovery_provider_descriptor_t, vendor, 32);

CLAP_LAYOUT(clap_preset_discovery_provider_t, 48, 8);
CLAP_AT(clap_preset_discovery_provider_t, provider_data, 8);
CLAP_AT(clap_preset_discovery_provider_t, init, 16);
CLAP_AT(clap_preset_discovery_provider_t, destroy, 24);
CLAP_AT(clap_preset_discovery_provider_t, get_metadata, 32);
CLAP_AT(clap_preset_discovery_provider_t, get_extension, 40);

CLAP_LAYOUT(clap_preset_discovery_indexer_t, 88, 8);
CLAP_AT(clap_preset_discovery_indexer_t, name, 16);
CLAP_AT(clap_preset_discovery_indexer_t, vendor, 24);
CLAP_AT(clap_preset_discovery_indexer_t, url, 32);
CLAP_AT(clap_preset_discovery_indexer_t, version, 40);
CLAP_AT(clap_preset_discovery_indexer_t, indexer_data, 48);
CLAP_AT(clap_preset_discovery_indexer_t, declare_filetype, 56);
CLAP_AT(clap_preset_discovery_indexer_t, declare_location, 64);
CLAP_AT(clap_preset_discovery_indexer_t, declare_soundpack, 72);
CLAP_AT(clap_preset_discovery_indexer_t, get_extension, 80);

CLAP_LAYOUT(clap_preset_discovery_factory_t, 24, 8);
CLAP_AT(clap_preset_discovery_factory_t, get_descriptor, 8);
CLAP_AT(clap_preset_discovery_factory_t, create, 16);

CLAP_LAYOUT(clap_plugin_preset_load_t, 8, 8);
CLAP_LAYOUT(clap_host_preset_load_t, 16, 8);
CLAP_AT(clap_host_preset_load_t, loaded, 8);

// sizeof of a literal counts its terminating zero, hence the - 1. Only lengths are compared, so an
// edit that keeps the length still has to be checked by eye.
static_assert(sizeof(CLAP_PLUGIN_FACTORY_ID) - 1 == 19 && sizeof(CLAP_EXT_AUDIO_PORTS) - 1 == 16 &&
                  sizeof(CLAP_EXT_PARAMS) - 1 == 11 && sizeof(CLAP_EXT_STATE) - 1 == 10 &&
                  sizeof(CLAP_EXT_LATENCY) - 1 == 12 && sizeof(CLAP_EXT_TAIL) - 1 == 9,
              "id strings as the interface spells them");
static_assert(sizeof(CLAP_PRESET_DISCOVERY_FACTORY_ID) - 1 == 31 &&
                  sizeof(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) - 1 == 37 &&
                  sizeof(CLAP_EXT_PRESET_LOAD) - 1 == 18 && sizeof(CLAP_EXT_PRESET_LOAD_COMPAT) - 1 == 24,
              "the preset ids as the interface spells them");

#undef CLAP_LAYOUT
#undef CLAP_AT
