// A host IBStream whose every answer is scripted by the fuzzer: each seek,
// tell and read takes one decision byte that may make it fail, report a
// size other than the content's, change the content's size between calls,
// deliver fewer bytes than asked, or report a result code that contradicts
// the count. Copies of a stream answer alike, so a reference reader can
// replay exactly what the plug-in was told.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "vst3/vst3_abi.h"

namespace hv_fuzz {

struct ScriptedStream : vst3::IBStream {
    ScriptedStream(std::vector<uint8_t> content, std::vector<uint8_t> script);
    ScriptedStream(const ScriptedStream& other);
    ScriptedStream& operator=(const ScriptedStream&) = delete;

    std::vector<uint8_t> content;
    std::vector<uint8_t> script;
    size_t cursor = 0;
    int64_t position = 0;
    // One letter per call in order (E seek end, S seek set, C seek current,
    // T tell, R read, W write, Q query, + addRef, - release).
    std::string calls;

    vst3::IBStream* stream() { return this; }
    uint8_t decision() { return cursor < script.size() ? script[cursor++] : 0xFF; }
};

// The state read, written from the rules the plug-in follows: seek to the
// end, tell the length, seek to the start; then, for a length the reader
// takes (exactly 4, or with longerAllowed at least 4), one read of 4 bytes
// whose count decides alone, and for a longer state a seek to the end. True
// with the 4 bytes when they came through; the stream's call log shows what
// the reader did.
bool referenceStateRead(ScriptedStream& stream, bool longerAllowed, std::vector<uint8_t>& bytes, int64_t& length);

}  // namespace hv_fuzz
