// A host's memory IBStream: the state a host hands to a plug-in or takes from
// it. By default it behaves as a well-made host's stream; the options below
// make it misbehave the ways the tests need, fixed for every call or
// decided call by call from a script.
//
// The stream belongs to the host: the plug-in borrows it for one call, so its
// reference count only counts. Outside the scripted mode it allocates only
// when a write grows its bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "vst3/vst3_abi.h"

struct MemoryStream : vst3::IBStream {
    MemoryStream();
    explicit MemoryStream(std::vector<uint8_t> content);
    // The 4 bytes of a float, as the plug-in saves its state.
    static MemoryStream withFloat(float value);
    // A stream over `content` whose answers follow `script` (see below).
    static MemoryStream scriptedBy(std::vector<uint8_t> content, std::vector<uint8_t> script);

    std::vector<uint8_t> bytes;
    int64_t position = 0;

    // Misbehaviour, the same for every call.
    bool failSeekEnd = false;     // seek(kIBSeekEnd) reports kResultFalse
    bool failSeekSet = false;     // seek(kIBSeekSet) reports kResultFalse
    bool failTell = false;        // tell reports kResultFalse
    int32_t readLimit = -1;       // a read delivers at most this many bytes (-1: no limit)
    int32_t writeLimit = -1;      // a write takes at most this many bytes (-1: no limit)
    int64_t sizeLie = 0;          // added to the end position that seek(kIBSeekEnd) reaches
    vst3::tresult readResult = vst3::kResultOk;   // what read reports, whatever it delivered
    vst3::tresult writeResult = vst3::kResultOk;  // what write reports, whatever it took

    // Misbehaviour decided call by call. When scripted, each seek, tell and
    // read takes the next decision byte of `script` (0xFF once it runs out)
    // that may make it fail, report a size other than the content's, change
    // the content's size between calls, deliver fewer bytes than asked, or
    // report a result code that contradicts the count (see memory_stream.cpp
    // for the meaning of each byte); writes fail. Copies answer alike, so a
    // reference reader can replay exactly what the plug-in was told.
    bool scripted = false;
    std::vector<uint8_t> script;
    size_t cursor = 0;
    // When scripted, one letter per call in order (E seek end, S seek set,
    // C seek current, T tell, R read, W write, Q query, + addRef, - release).
    std::string calls;

    // What the plug-in did.
    int reads = 0, writes = 0, seeks = 0, tells = 0, refChanges = 0;

    vst3::IBStream* stream() { return this; }
};
