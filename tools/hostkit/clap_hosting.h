// What every CLAP host of the project does the same way, the command-line
// host and the tests' strict host alike: the .clap module loaded, entered
// and asked for its plug-in factory, with a message that says what the
// path is when it is none; the host's input and output event lists; the
// streams a state is saved to and loaded from. The lists and streams can
// misbehave on request (a null event, short reads and writes, an error
// after some bytes), as hosts do. None of them allocates while a block is
// processed, once filled.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "clap/clap_abi.h"

// A loaded and initialized .clap module: init once, deinit once, unloaded last.
struct ClapModule {
    ClapModule() = default;
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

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

// Events in the host's memory, each a contiguous record of its own size.
struct ClapEventList {
    ClapEventList();
    ClapEventList(const ClapEventList&) = delete;
    ClapEventList& operator=(const ClapEventList&) = delete;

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
struct ClapOutputEvents {
    ClapOutputEvents();
    ClapOutputEvents(const ClapOutputEvents&) = delete;
    ClapOutputEvents& operator=(const ClapOutputEvents&) = delete;

    clap_output_events_t list{};
    int pushed = 0;
};

// An input stream over bytes that hands out at most `chunk` bytes per call
// and reports an error (-1) once `failAt` bytes have been read, or when
// asked for bytes into no buffer.
struct ClapInStream {
    explicit ClapInStream(std::vector<uint8_t> bytes, uint64_t chunk = UINT64_MAX, int64_t failAt = -1);
    ClapInStream(const ClapInStream&) = delete;
    ClapInStream& operator=(const ClapInStream&) = delete;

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
struct ClapOutStream {
    explicit ClapOutStream(uint64_t chunk = UINT64_MAX, int64_t failAt = -1, int64_t failWith = -1);
    ClapOutStream(const ClapOutStream&) = delete;
    ClapOutStream& operator=(const ClapOutStream&) = delete;

    clap_ostream_t stream{};
    std::vector<uint8_t> bytes;
    uint64_t chunk;
    int64_t failAt, failWith;
    int calls = 0;
};
