// What every CLAP host of the project does the same way, the command-line
// host and the tests' strict host alike: the .clap module loaded, entered
// and asked for its plug-in factory, with a message that says what the
// path is when it is none; the host record the plug-in calls back, held to
// CLAP's thread and call-order rules; the host's input and output event
// lists; the streams a state is saved to and loaded from. The lists and streams can
// misbehave on request (a null event, short reads and writes, an error
// after some bytes), as hosts do. And the host's side of preset discovery:
// the indexer and the metadata receiver a host hands the module's
// providers, and the index they fill. None of them allocates while a block is
// processed, once filled.
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clap/clap_abi.h"
#include "non_copyable.h"

// A loaded and initialized .clap module: init once, deinit once, unloaded last.
struct ClapModule : NonCopyable {
    ~ClapModule();

    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    bool initialized = false;

    // The file to load: the path itself, or on macOS the bundle's binary;
    // absolute, since init is told where the module lies.
    static bool moduleFile(const std::string& path, std::string& file, std::string& error);
    // Loads, checks clap_entry (CLAP 1.x, init, deinit, get_factory), calls
    // init and takes the plug-in factory; false with `error` saying why.
    bool open(const std::string& path, std::string& error);
    // The factory's descriptors that carry an id, in its order.
    std::vector<const clap_plugin_descriptor_t*> descriptors() const;
};

// The host's side of the conversation: the host record the plug-in gets and
// the host extensions it may ask for (thread-check, log, params, state,
// latency, tail). Every call into it is counted and held to CLAP's rules:
// none during create_plugin, each on the thread the format ties it to, a
// latency change only inside activate; a call that breaks one is a
// violation, counted and said in words. Which thread a call is on is told
// by the role the host declares before it calls the plug-in (`byRole`: a
// host that runs everything on one thread, as plughost does) or by the
// calling thread itself (`byThread`: the tests' strict host, whose audio
// calls run on a thread of their own, named in audioThread).
struct ClapHostSide : NonCopyable {
    enum class Threads { byRole, byThread };
    enum class Role { main, audio };
    ClapHostSide(const char* hostName, Threads threads);

    clap_host_t host{};
    clap_host_thread_check_t threadCheck{};
    const Threads threads;
    Role role = Role::main;                          // byRole
    std::thread::id mainThread;                      // byThread: the thread that made the host
    std::atomic<std::thread::id> audioThread{};      // byThread
    std::atomic<bool> creating{false}, activating{false};
    std::atomic<bool> callbackRequested{false}, restartRequested{false}, flushRequested{false};
    std::atomic<int> calls{0}, violations{0};
    int callbacks = 0, restarts = 0;  // what the host did for the plug-in
    std::string pluginName = "the plug-in";

    // The host's preset-load table, offered unless the test says otherwise,
    // and what the plug-in told it: each loaded and on_error, in order.
    struct PresetReport {
        bool loaded = false;  // loaded; else on_error
        uint32_t kind = 0;
        bool hasLocation = false, hasKey = false;
        std::string location, key;
        int32_t osError = 0;
        std::string message;
    };
    bool offerPresetLoad = true;
    std::vector<PresetReport> presetReports() const;
    void presetReported(PresetReport report);
    // What the plug-in said changed: params rescan's flags, OR-ed; state
    // mark_dirty's calls.
    std::atomic<uint32_t> rescanFlags{0};
    std::atomic<int> dirtyMarks{0};

    bool onMainThread() const;
    bool onAudioThread() const;
    // One host function called; `onlyOn` is "main", "audio" or "!audio"
    // (any thread but the audio thread) where the format ties it.
    void called(const char* function, const char* onlyOn = nullptr);
    void violation(const std::string& what);
    // The violations in words, in the order they happened.
    std::vector<std::string> violationMessages() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::vector<PresetReport> presetReports_;
};

// Events in the host's memory, each a contiguous record of its own size.
struct ClapEventList : NonCopyable {
    ClapEventList();

    clap_input_events_t list{};
    std::vector<std::vector<uint8_t>> records;
    int nullAt = -1;  // get of this index gives null (a misbehaving host)

    void clear() { records.clear(); }
    void add(const void* event, size_t size);
    // A parameter value event at a time within the block.
    void value(uint32_t time, double value, clap_id id, uint16_t space = CLAP_CORE_EVENT_SPACE_ID);
    const clap_input_events_t* in() const { return &list; }
};

// Output events: counted, always accepted.
struct ClapOutputEvents : NonCopyable {
    ClapOutputEvents();

    clap_output_events_t list{};
    int pushed = 0;
};

// An input stream over bytes that hands out at most `chunk` bytes per call
// and reports an error (-1) once `failAt` bytes have been read, or when
// asked for bytes into no buffer.
struct ClapInStream : NonCopyable {
    explicit ClapInStream(std::vector<uint8_t> bytes, uint64_t chunk = UINT64_MAX, int64_t failAt = -1);

    clap_istream_t stream{};
    std::vector<uint8_t> bytes;
    uint64_t chunk;
    int64_t failAt;
    size_t position = 0;
    int calls = 0;
};

// An output stream that takes at most `chunk` bytes per call, and answers
// `failWith` (-1 or 0) once `failAt` bytes have been written; -1 for bytes
// from no buffer.
struct ClapOutStream : NonCopyable {
    explicit ClapOutStream(uint64_t chunk = UINT64_MAX, int64_t failAt = -1, int64_t failWith = -1);

    clap_ostream_t stream{};
    std::vector<uint8_t> bytes;
    uint64_t chunk;
    int64_t failAt, failWith;
    int calls = 0;
};

// ------------------------------------------------------- preset discovery

// A place a provider declared (indexer declare_location).
struct ClapPresetLocation {
    uint32_t flags = 0, kind = 0;
    std::string name;
    bool hasLocation = false;
    std::string location;
};

// One preset as the index holds it: what the provider reported between its
// begin_preset and the next, and where it was reported from (the location
// get_metadata was called for).
struct ClapIndexedPreset {
    std::string providerId;
    ClapPresetLocation where;
    bool hasName = false, hasKey = false;
    std::string name, key;
    std::vector<std::pair<std::string, std::string>> pluginIds;  // abi, id
    bool flagsSet = false;
    uint32_t flags = 0;  // set_flags, else the location's
    std::vector<std::string> creators, features;
    std::string description;
};

// The module's preset-discovery factory: under its id, else under its
// compatibility id (hosts built with older headers ask only for that one).
const clap_preset_discovery_factory_t* clapPresetDiscoveryFactoryOf(const clap_plugin_entry_t* entry);
// An instance's preset-load table, under either id; null where it has none.
const clap_plugin_preset_load_t* clapPresetLoadOf(const clap_plugin_t* plugin);

// The host's indexer and metadata receiver, which record what a provider
// declares and reports, and hold it to the rules: no indexer call during
// create, nothing reported outside get_metadata or before a begin_preset,
// a name and a load key for every preset of a PLUGIN location (a
// container), a PLUGIN location without a path. A broken rule is a
// violation, in words. The receiver can be told to have enough after some
// presets (begin_preset false), as a host that stops reading.
struct ClapPresetIndexer {
    ClapPresetIndexer();
    ClapPresetIndexer(const ClapPresetIndexer&) = delete;
    ClapPresetIndexer& operator=(const ClapPresetIndexer&) = delete;

    clap_preset_discovery_indexer_t indexer{};
    clap_preset_discovery_metadata_receiver_t receiver{};
    std::vector<ClapPresetLocation> locations;  // declared, in order
    std::vector<ClapIndexedPreset> presets;
    std::vector<std::string> errors;      // the receiver's on_error messages
    std::vector<std::string> violations;  // rules the provider broke
    int fileTypes = 0, soundpacks = 0;    // declared
    int stopAt = -1;                      // begin_preset answers false from this preset on

    // Inside create (no indexer call allowed), and the provider and the
    // location that get_metadata is reporting for (between the two calls
    // of `reportingFor`).
    bool creating = false;
    void reportingFor(const std::string& providerId, const ClapPresetLocation* where);

    // The whole walk a host makes: the factory, each provider's descriptor,
    // create, init (its declarations), get_metadata for each location it
    // declared, destroy. False with `error` when the module has no
    // discovery factory or a step refuses; violations do not stop it.
    bool index(const clap_plugin_entry_t* entry, std::string& error);

private:
    bool reporting_ = false;
    std::string providerId_;
    ClapPresetLocation where_;
    void violation(const std::string& what) { violations.push_back(what); }
    ClapIndexedPreset* current(const char* function);
    friend struct ClapPresetIndexerCalls;
};
