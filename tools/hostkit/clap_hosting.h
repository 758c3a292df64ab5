// What every CLAP host of the project does the same way, the command-line
// host and the tests' strict host alike: the .clap module loaded, entered
// and asked for its plug-in factory, with a message that says what the
// path is when it is none; the host record the plug-in calls back, held to
// CLAP's thread and call-order rules; the host's input and output event
// lists; the streams a state is saved to and loaded from. The lists and streams can
// misbehave on request (a null event, short reads and writes, an error
// after some bytes), as hosts do. None of them allocates while a block is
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
