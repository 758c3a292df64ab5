#include "scripted_stream.h"

#include <string.h>

#include <utility>

using namespace vst3;

namespace hv_fuzz {

namespace {

ScriptedStream* asScripted(IBStream* that) { return static_cast<ScriptedStream*>(that); }

// Lengths a lying tell reports: empty and negative ones, just around the
// 4-byte state, longer than the content, and huge ones (2^32 + 4 bytes once
// got a buffer of that size).
const int64_t toldLengths[] = {0,     -1,      -4,          1,           3,           4,         5,         8,
                               65537, 1 << 20, (1ll << 41), (1ll << 62), INT64_MAX,   INT64_MIN, 2,
                               (1ll << 32) + 4};

tresult failureCode(uint8_t d) {
    static const tresult codes[] = {kResultFalse, kInvalidArgument, kNotImplemented, kNoInterface};
    return codes[d & 3];
}

tresult VST3_API scriptedQuery(IBStream* that, const TUID iid, void** obj) {
    ScriptedStream* s = asScripted(that);
    s->calls += 'Q';
    if (uidEqual(iid, FUnknown_iid) || uidEqual(iid, IBStream_iid)) {
        *obj = that;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
uint32 VST3_API scriptedAddRef(IBStream* that) { return asScripted(that)->calls += '+', 1; }
uint32 VST3_API scriptedRelease(IBStream* that) { return asScripted(that)->calls += '-', 1; }

// Decision: 0..15 fail; 16..47 the content grows or shrinks first (a stream
// whose size changes between calls); otherwise as asked.
tresult VST3_API scriptedSeek(IBStream* that, int64 pos, int32 mode, int64* result) {
    ScriptedStream* s = asScripted(that);
    s->calls += mode == kIBSeekEnd ? 'E' : mode == kIBSeekSet ? 'S' : 'C';
    uint8_t d = s->decision();
    if (d < 16) return failureCode(d);
    if (d < 48) {
        int change = (d & 15) - 8;  // -8 .. +7 bytes
        size_t size = s->content.size();
        if (change < 0 && (size_t)-change > size) change = -(int)size;
        s->content.resize(size + change, (uint8_t)d);
    }
    int64_t base = mode == kIBSeekEnd ? (int64_t)s->content.size() : mode == kIBSeekSet ? 0 : s->position;
    int64_t target = base + pos;
    if (target < 0) return kResultFalse;
    s->position = target;
    if (result) *result = target;
    return kResultOk;
}

// Decision: 0..15 fail; 16..47 a told length from the table (the position
// stays); otherwise the true position.
tresult VST3_API scriptedTell(IBStream* that, int64* pos) {
    ScriptedStream* s = asScripted(that);
    s->calls += 'T';
    uint8_t d = s->decision();
    if (d < 16) return failureCode(d);
    if (d < 48) {
        *pos = toldLengths[(d - 16) % (sizeof toldLengths / sizeof toldLengths[0])];
        return kResultOk;
    }
    *pos = s->position;
    return kResultOk;
}

// Decision: bit 7 set: the result code says failure whatever the count;
// bits 0..6 below 32: at most that many bytes delivered (a short read).
// Bytes are only ever written up to the count reported.
tresult VST3_API scriptedRead(IBStream* that, void* buffer, int32 numBytes, int32* numBytesRead) {
    ScriptedStream* s = asScripted(that);
    s->calls += 'R';
    uint8_t d = s->decision();
    int64_t available = (int64_t)s->content.size() - s->position;
    if (available < 0) available = 0;
    int64_t n = numBytes < 0 ? 0 : numBytes;
    if (n > available) n = available;
    if ((d & 0x7F) < 32 && n > (d & 0x7F)) n = d & 0x7F;
    if (n > 0) memcpy(buffer, s->content.data() + s->position, (size_t)n);
    s->position += n;
    if (numBytesRead) *numBytesRead = (int32)n;
    return (d & 0x80) ? failureCode(d) : kResultOk;
}

tresult VST3_API scriptedWrite(IBStream* that, void*, int32, int32* numBytesWritten) {
    asScripted(that)->calls += 'W';
    if (numBytesWritten) *numBytesWritten = 0;
    return kResultFalse;
}

const IBStreamVtbl scriptedVtbl = {scriptedQuery, scriptedAddRef, scriptedRelease, scriptedRead,
                                   scriptedWrite, scriptedSeek,   scriptedTell};

}  // namespace

ScriptedStream::ScriptedStream(std::vector<uint8_t> content_, std::vector<uint8_t> script_)
    : content(std::move(content_)), script(std::move(script_)) {
    vtbl = &scriptedVtbl;
}

ScriptedStream::ScriptedStream(const ScriptedStream& other)
    : IBStream(other),
      content(other.content),
      script(other.script),
      cursor(other.cursor),
      position(other.position),
      calls(other.calls) {
    vtbl = &scriptedVtbl;
}

bool referenceStateRead(ScriptedStream& s, bool longerAllowed, std::vector<uint8_t>& bytes, int64_t& length) {
    bytes.clear();
    IBStream* stream = s.stream();
    if (stream->vtbl->seek(stream, 0, kIBSeekEnd, nullptr) != kResultOk) return false;
    int64 told = 0;
    if (stream->vtbl->tell(stream, &told) != kResultOk) return false;
    length = told;
    if (stream->vtbl->seek(stream, 0, kIBSeekSet, nullptr) != kResultOk) return false;
    if (longerAllowed ? length < 4 : length != 4) return false;
    bytes.resize(4);
    int32 got = 0;
    stream->vtbl->read(stream, bytes.data(), 4, &got);
    if (got != 4) return false;
    if (length > 4) stream->vtbl->seek(stream, 0, kIBSeekEnd, nullptr);
    return true;
}

}  // namespace hv_fuzz
