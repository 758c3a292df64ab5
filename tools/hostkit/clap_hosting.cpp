/*
 * Loads a CLAP module and plays the host towards its plug-ins, recording what they do.
 * ClapModule::open finds the binary, loads it, initialises its entry and fetches the factory that
 * descriptors reads. ClapHostSide hands out a clap_host_t whose callbacks find their object again
 * through host_data, then count the call, check its thread and note requests or violations. The
 * event lists and streams are small C interfaces over vectors that use ctx in the same way, with
 * settings for short transfers and failures. These objects must keep their address while a plug-in
 * holds their C struct.
 */
#include "clap_hosting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "clap_host_extensions.h"

#include "loaded_module.h"
#include "module_cpu.h"
#include "paths.h"

namespace {
const char expectedModule[] =
    "expected a CLAP module: a shared library NAME.clap exporting clap_entry (on macOS a bundle folder NAME.clap)";
}

// deinit is code inside the library, so it runs before the unload, and only if init succeeded. A
// handle left by an open that failed later is released here too.
ClapModule::~ClapModule() {
    if (initialized) entry->deinit();
    if (handle) unloadLibrary(handle);
}

bool ClapModule::moduleFile(const std::string& path, std::string& file, std::string& error) {
    if (!exists(path)) {
        error = path + ": no such file or folder; " + expectedModule;
        return false;
    }
    const std::string full = absolutePath(path);
    file = full;
    if (!isFolder(path)) return true;
#if defined(__APPLE__)
    // The binary inside a bundle is named after the folder without its 5-character ".clap" ending:
    // Synth.clap holds Contents/MacOS/Synth.
    std::string stem = full.substr(full.find_last_of('/') + 1);
    file = full + "/Contents/MacOS/" + stem.substr(0, stem.size() - 5);
    if (exists(file)) return true;
    error = path + " is a bundle folder without its binary Contents/MacOS/" + stem.substr(0, stem.size() - 5) + "; " +
            expectedModule;
#else
    error = path + " is a folder; on this system a .clap is a file; " + expectedModule;
#endif
    return false;
}

bool ClapModule::open(const std::string& path, std::string& error) {
    std::string file;
    if (!moduleFile(path, file, error)) return false;
    // Two paths are in play: file is the binary to load, while full is the module as the user
    // named it, on macOS possibly the bundle folder, and is what init receives.
    const std::string full = absolutePath(path);
    // Asked before loading, so that a module for another processor gets its own message instead of
    // a general load failure.
    const std::string foreign = foreignCpuReason(file);
    if (!foreign.empty()) {
        error = path + " cannot load here: it is " + foreign;
        return false;
    }
    std::string why;
    handle = loadLibraryNow(file, why);
    if (!handle) {
        error = path + " is no CLAP module: it does not load (" + why + "); " + expectedModule;
        return false;
    }
    entry = (const clap_plugin_entry_t*)librarySymbol(handle, "clap_entry");
    if (!entry) {
        error = path + " is no CLAP module: it exports no clap_entry; " + expectedModule;
        return false;
    }
    const clap_version_t v = entry->clap_version;
    // The function pointers are checked before any is called, since the module supplies the table.
    if (v.major < 1 || !entry->init || !entry->deinit || !entry->get_factory) {
        error = path + ": clap_entry declares CLAP " + std::to_string(v.major) + "." + std::to_string(v.minor) +
                " or lacks init, deinit or get_factory; expected a CLAP 1.x entry";
        return false;
    }
    if (!entry->init(full.c_str())) {
        error = path + ": clap_entry's init refused (returned false)";
        return false;
    }
    // Set before the factory is looked up, so that a module without a usable factory is still
    // deinitialised by the destructor.
    initialized = true;
    factory = (const clap_plugin_factory_t*)entry->get_factory(CLAP_PLUGIN_FACTORY_ID);
    if (!factory || !factory->get_plugin_count || !factory->get_plugin_descriptor || !factory->create_plugin) {
        error = path + " serves no plug-in factory (get_factory(\"" CLAP_PLUGIN_FACTORY_ID "\") gave none)";
        return false;
    }
    return true;
}

// Needs a successful open, as factory is used unchecked. Entries that are null or have no id are
// skipped, so a position in the result may differ from the factory's index. The pointers are the
// module's own, not copies, and must not outlive it.
std::vector<const clap_plugin_descriptor_t*> ClapModule::descriptors() const {
    std::vector<const clap_plugin_descriptor_t*> out;
    uint32_t n = factory->get_plugin_count(factory);
    for (uint32_t i = 0; i < n; i++)
        if (const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, i))
            if (d->id) out.push_back(d);
    return out;
}

// ------------------------------------------------------------ the host side

namespace {

ClapHostSide* sideOf(const clap_host_t* host) { return (ClapHostSide*)host->host_data; }

// Indexed by the severity value, so the order has to follow the CLAP_LOG_ constants, from debug at
// 0 to plug-in misbehaving at 6.
const char* const severityNames[] = {"debug", "info", "warning", "error", "fatal", "host misbehaving",
                                     "plug-in misbehaving"};

// Every message counts as a call, but printing starts at warning. Fatal and the two misbehaving
// severities also become violations; a plain error is printed without being one.
const clap_host_log_t hostLog = {[](const clap_host_t* h, int32_t severity, const char* msg) CLAP_ABI {
    ClapHostSide* s = sideOf(h);
    s->called("log");
    std::string text = msg ? msg : "(null message)";
    // The range is tested before the lookup because the plug-in chooses the number.
    const char* name = severity >= 0 && severity <= CLAP_LOG_PLUGIN_MISBEHAVING ? severityNames[severity] : "unknown severity";
    if (severity >= CLAP_LOG_WARNING)
        std::fprintf(stderr, "plughost: %s logs (%s): %s\n", s->pluginName.c_str(), name, text.c_str());
    if (severity == CLAP_LOG_HOST_MISBEHAVING) s->violation("the plug-in reports this host misbehaving: " + text);
    if (severity == CLAP_LOG_PLUGIN_MISBEHAVING || severity == CLAP_LOG_FATAL)
        s->violation(std::string("the plug-in reports ") + (severity == CLAP_LOG_FATAL ? "a fatal error: " : "misbehaving: ") +
                     text);
}};

// These tables are filled by position, so the lambdas must stay in the order of the struct's
// members: rescan, clear, request_flush.
const clap_host_params_t hostParams = {
    [](const clap_host_t* h, uint32_t flags) CLAP_ABI {
        ClapHostSide* s = sideOf(h);
        s->called("params rescan", "main");
        // Flags from several rescans add up until someone clears them: 1 followed by 4 leaves 5.
        s->rescanFlags |= flags;
    },
    [](const clap_host_t* h, clap_id, uint32_t) CLAP_ABI { sideOf(h)->called("params clear", "main"); },
    [](const clap_host_t* h) CLAP_ABI {
        ClapHostSide* s = sideOf(h);
        s->called("params request_flush", "!audio");
        s->flushRequested = true;
    },
};

const clap_host_state_t hostState = {[](const clap_host_t* h) CLAP_ABI {
    ClapHostSide* s = sideOf(h);
    s->called("state mark_dirty", "main");
    s->dirtyMarks++;
}};

// Copies the strings, so a report does not depend on the plug-in's pointers after the callback.
// The has flags keep a null pointer distinguishable from an empty string.
ClapHostSide::PresetReport presetReport(bool loaded, uint32_t kind, const char* location, const char* key) {
    ClapHostSide::PresetReport r;
    r.loaded = loaded;
    r.kind = kind;
    r.hasLocation = location != nullptr;
    r.location = location ? location : "";
    r.hasKey = key != nullptr;
    r.key = key ? key : "";
    return r;
}

const clap_host_preset_load_t hostPresetLoad = {
    [](const clap_host_t* h, uint32_t kind, const char* location, const char* key, int32_t osError,
       const char* message) CLAP_ABI {
        ClapHostSide* s = sideOf(h);
        s->called("preset-load on_error", "main");
        ClapHostSide::PresetReport r = presetReport(false, kind, location, key);
        r.osError = osError;
        r.message = message ? message : "";
        // The missing message is noted as a violation, and the report is stored all the same.
        if (!message) s->violation("preset-load on_error without a message");
        s->presetReported(r);
    },
    [](const clap_host_t* h, uint32_t kind, const char* location, const char* key) CLAP_ABI {
        ClapHostSide* s = sideOf(h);
        s->called("preset-load loaded", "main");
        // A preset inside the plug-in has no file to identify it, so the load key is required for
        // this kind.
        if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && !key)
            s->violation("preset-load loaded without a load key for a preset built into the plug-in");
        s->presetReported(presetReport(true, kind, location, key));
    },
};

const clap_host_latency_t hostLatency = {[](const clap_host_t* h) CLAP_ABI {
    ClapHostSide* s = sideOf(h);
    s->called("latency changed", "main");
    // Checked apart from the thread: a call on the main thread is still a violation unless
    // activating is set at that moment.
    if (!s->activating) s->violation("latency changed outside activate (the latency may change only there)");
}};

const clap_host_tail_t hostTail = {[](const clap_host_t* h) CLAP_ABI { sideOf(h)->called("tail changed", "audio"); }};

}  // namespace

// The constructing thread is remembered as the main thread, so with checks by thread id the object
// must be created there.
ClapHostSide::ClapHostSide(const char* hostName, Threads t) : threads(t), mainThread(std::this_thread::get_id()) {
    host.clap_version = CLAP_VERSION_INIT;
    host.host_data = this;
    host.name = hostName;
    host.vendor = "Kelvaron";
    host.url = "";
    host.version = "1.0";
    // The thread-check table belongs to this object, while the others are shared constants; both
    // kinds reach the right object through the host pointer they are called with. An unknown id
    // gets null, which tells the plug-in that the extension is absent.
    host.get_extension = [](const clap_host_t* h, const char* id) CLAP_ABI -> const void* {
        ClapHostSide* s = sideOf(h);
        s->called("get_extension");
        if (!id) return nullptr;
        if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return &s->threadCheck;
        if (std::strcmp(id, CLAP_EXT_LOG) == 0) return &hostLog;
        if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &hostParams;
        if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &hostState;
        if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &hostLatency;
        if (std::strcmp(id, CLAP_EXT_TAIL) == 0) return &hostTail;
        // Both preset-load ids lead to one table, and neither is answered unless offerPresetLoad
        // is set.
        if (s->offerPresetLoad &&
            (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0 || std::strcmp(id, CLAP_EXT_PRESET_LOAD_COMPAT) == 0))
            return &hostPresetLoad;
        return nullptr;
    };
    // The request callbacks do no work for the plug-in: restart and callback raise a flag for the
    // host's code to act on, and process is just counted.
    host.request_restart = [](const clap_host_t* h) CLAP_ABI {
        sideOf(h)->called("request_restart");
        sideOf(h)->restartRequested = true;
    };
    host.request_process = [](const clap_host_t* h) CLAP_ABI { sideOf(h)->called("request_process"); };
    host.request_callback = [](const clap_host_t* h) CLAP_ABI {
        sideOf(h)->called("request_callback");
        sideOf(h)->callbackRequested = true;
    };
    threadCheck.is_main_thread = [](const clap_host_t* h) CLAP_ABI {
        ClapHostSide* s = sideOf(h);
        s->called("thread-check is_main_thread");
        return s->onMainThread();
    };
    threadCheck.is_audio_thread = [](const clap_host_t* h) CLAP_ABI {
        ClapHostSide* s = sideOf(h);
        s->called("thread-check is_audio_thread");
        return s->onAudioThread();
    };
}

// By role, the answer depends on the role set at the moment, so one thread can stand for both;
// otherwise the real thread ids are compared.
bool ClapHostSide::onMainThread() const {
    return threads == Threads::byRole ? role == Role::main : std::this_thread::get_id() == mainThread;
}

bool ClapHostSide::onAudioThread() const {
    return threads == Threads::byRole ? role == Role::audio : std::this_thread::get_id() == audioThread.load();
}

// Shared entry check of the callbacks. Without onlyOn any thread will do; "main" and "audio"
// demand that thread, and "!audio" accepts all but the audio thread. A breach is recorded and the
// callback carries on. One call can add two violations, for instance a params rescan made during
// create_plugin and off the main thread.
void ClapHostSide::called(const char* function, const char* onlyOn) {
    calls++;
    if (creating) violation(std::string(function) + " during create_plugin (host access starts in init)");
    if (!onlyOn) return;
    if (std::strcmp(onlyOn, "main") == 0 && !onMainThread())
        violation(std::string(function) + " from the audio thread (process); it belongs on the main thread");
    if (std::strcmp(onlyOn, "!audio") == 0 && onAudioThread())
        violation(std::string(function) + " from the audio thread (process); it may be called from any thread "
                                          "but the audio thread");
    if (std::strcmp(onlyOn, "audio") == 0 && !onAudioThread())
        violation(std::string(function) + " from the main thread; it belongs on the audio thread");
}

void ClapHostSide::violation(const std::string& what) {
    violations++;
    // Callbacks may arrive on different threads, so the message list is changed and read under the
    // lock.
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(what);
}

std::vector<std::string> ClapHostSide::violationMessages() const {
    // Returns a copy made under the lock, so the caller can go through it while more messages
    // arrive.
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

std::vector<ClapHostSide::PresetReport> ClapHostSide::presetReports() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return presetReports_;
}

void ClapHostSide::presetReported(PresetReport report) {
    std::lock_guard<std::mutex> lock(mutex_);
    presetReports_.push_back(std::move(report));
}

// --------------------------------------------------------------- event lists

ClapEventList::ClapEventList() {
    list.ctx = this;
    list.size = [](const clap_input_events_t* l) CLAP_ABI -> uint32_t {
        return (uint32_t)((const ClapEventList*)l->ctx)->records.size();
    };
    list.get = [](const clap_input_events_t* l, uint32_t index) CLAP_ABI -> const clap_event_header_t* {
        const ClapEventList* self = (const ClapEventList*)l->ctx;
        // The record at nullAt is withheld although size still counts it, which shows how a
        // plug-in copes with a null event inside the announced range.
        if (index >= self->records.size() || (int)index == self->nullAt) return nullptr;
        return (const clap_event_header_t*)self->records[index].data();
    };
}

// Copies the bytes, so the event may be a local of the caller, as it is in value. The size must
// cover the whole event, not just its header.
void ClapEventList::add(const void* event, size_t size) {
    // Each record in storage aligned for any event (vector's new is).
    records.emplace_back((const uint8_t*)event, (const uint8_t*)event + size);
}

void ClapEventList::value(uint32_t time, double v, clap_id id, uint16_t space) {
    clap_event_param_value_t e{};
    e.header = {(uint32_t)sizeof e, time, space, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    // In CLAP, -1 is the wildcard for note, port, channel and key, so the value addresses the
    // parameter as a whole instead of a single voice.
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = v;
    add(&e, sizeof e);
}

ClapOutputEvents::ClapOutputEvents() {
    list.ctx = this;
    // Reports success but keeps nothing of the event except the count.
    list.try_push = [](const clap_output_events_t* l, const clap_event_header_t*) CLAP_ABI {
        ((ClapOutputEvents*)l->ctx)->pushed++;
        return true;
    };
}

// ------------------------------------------------------------------ streams

ClapInStream::ClapInStream(std::vector<uint8_t> b, uint64_t c, int64_t f) : bytes(std::move(b)), chunk(c), failAt(f) {
    stream.ctx = this;
    stream.read = [](const clap_istream_t* s, void* buffer, uint64_t size) CLAP_ABI -> int64_t {
        ClapInStream* self = (ClapInStream*)s->ctx;
        self->calls++;
        if (self->failAt >= 0 && (int64_t)self->position >= self->failAt) return -1;
        // Delivers at most chunk bytes a call, so the reader has to loop: 10 bytes with chunk 4
        // come as 4, 4, 2 and then 0 for the end.
        uint64_t n = std::min<uint64_t>({size, self->chunk, self->bytes.size() - self->position});
        // Stops exactly at failAt, so the next call fails: with failAt 6 the same stream gives 4,
        // 2 and then -1. A negative failAt turns this off.
        if (self->failAt >= 0) n = std::min<uint64_t>(n, (uint64_t)self->failAt - self->position);
        if (n && !buffer) return -1;
        if (n) std::memcpy(buffer, self->bytes.data() + self->position, (size_t)n);
        self->position += (size_t)n;
        return (int64_t)n;
    };
}

ClapOutStream::ClapOutStream(uint64_t c, int64_t f, int64_t w) : chunk(c), failAt(f), failWith(w) {
    stream.ctx = this;
    stream.write = [](const clap_ostream_t* s, const void* buffer, uint64_t size) CLAP_ABI -> int64_t {
        ClapOutStream* self = (ClapOutStream*)s->ctx;
        self->calls++;
        // Tested before a write and not trimmed to, so the stored bytes can pass failAt: with
        // failAt 6 and chunk 4, two writes store 8 bytes and the third returns failWith.
        if (self->failAt >= 0 && (int64_t)self->bytes.size() >= self->failAt) return self->failWith;
        if (size && !buffer) return -1;
        // Accepts at most chunk bytes and returns that number; the writer must offer the rest
        // again.
        const uint64_t n = std::min(size, self->chunk);
        self->bytes.insert(self->bytes.end(), (const uint8_t*)buffer, (const uint8_t*)buffer + n);
        return (int64_t)n;
    };
}
