#include "memory_stream.h"

#include <string.h>

#include <utility>

using namespace vst3;

namespace {

MemoryStream* asStream(IBStream* that) { return static_cast<MemoryStream*>(that); }

void logCall(MemoryStream* s, char call) {
    if (s->scripted) s->calls += call;
}

uint8_t decision(MemoryStream* s) { return s->cursor < s->script.size() ? s->script[s->cursor++] : 0xFF; }

// The failure codes a scripted call reports, by the low bits of its decision.
tresult failureCode(uint8_t d) {
    static const tresult codes[] = {kResultFalse, kInvalidArgument, kNotImplemented, kNoInterface};
    return codes[d & 3];
}

// Lengths a lying scripted tell reports: empty and negative ones, just around
// the 4-byte state, longer than the content, and huge ones (2^32 + 4 bytes
// once got a buffer of that size).
const int64_t toldLengths[] = {0,     -1,      -4,          1,           3,           4,         5,         8,
                               65537, 1 << 20, (1ll << 41), (1ll << 62), INT64_MAX,   INT64_MIN, 2,
                               (1ll << 32) + 4};

tresult VST3_API streamQuery(IBStream* that, const TUID iid, void** obj) {
    MemoryStream* s = asStream(that);
    logCall(s, 'Q');
    if (uidEqual(iid, FUnknown_iid) || uidEqual(iid, IBStream_iid)) {
        *obj = that;
        s->refChanges++;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 VST3_API streamAddRef(IBStream* that) {
    logCall(asStream(that), '+');
    return (uint32)++asStream(that)->refChanges;
}

uint32 VST3_API streamRelease(IBStream* that) {
    logCall(asStream(that), '-');
    return (uint32)--asStream(that)->refChanges;
}

// Scripted decision: bit 7 set, the result code says failure whatever the
// count; bits 0..6 below 32, at most that many bytes delivered (a short
// read). Bytes are only ever written up to the count reported.
tresult VST3_API streamRead(IBStream* that, void* buffer, int32 numBytes, int32* numBytesRead) {
    MemoryStream* s = asStream(that);
    s->reads++;
    logCall(s, 'R');
    int64_t limit = s->readLimit;
    tresult result = s->readResult;
    if (s->scripted) {
        const uint8_t d = decision(s);
        limit = (d & 0x7F) < 32 ? d & 0x7F : -1;
        result = (d & 0x80) ? failureCode(d) : kResultOk;
    }
    int64_t available = (int64_t)s->bytes.size() - s->position;
    if (available < 0) available = 0;
    int64_t n = numBytes < 0 ? 0 : numBytes;
    if (n > available) n = available;
    if (limit >= 0 && n > limit) n = limit;
    if (n > 0) memcpy(buffer, s->bytes.data() + s->position, (size_t)n);
    s->position += n;
    if (numBytesRead) *numBytesRead = (int32)n;
    return result;
}

// Scripted: every write fails and takes nothing.
tresult VST3_API streamWrite(IBStream* that, void* buffer, int32 numBytes, int32* numBytesWritten) {
    MemoryStream* s = asStream(that);
    s->writes++;
    logCall(s, 'W');
    if (s->scripted) {
        if (numBytesWritten) *numBytesWritten = 0;
        return kResultFalse;
    }
    if (numBytes < 0) return kInvalidArgument;
    int64_t n = numBytes;
    if (s->writeLimit >= 0 && n > s->writeLimit) n = s->writeLimit;
    if ((int64_t)s->bytes.size() < s->position + n) s->bytes.resize((size_t)(s->position + n));
    if (n > 0) memcpy(s->bytes.data() + s->position, buffer, (size_t)n);
    s->position += n;
    if (numBytesWritten) *numBytesWritten = (int32)n;
    return s->writeResult;
}

// Scripted decision: 0..15 fail; 16..47 the content grows or shrinks first
// (a stream whose size changes between calls); otherwise as asked.
tresult VST3_API streamSeek(IBStream* that, int64 pos, int32 mode, int64* result) {
    MemoryStream* s = asStream(that);
    s->seeks++;
    logCall(s, mode == kIBSeekEnd ? 'E' : mode == kIBSeekSet ? 'S' : 'C');
    if (s->scripted) {
        const uint8_t d = decision(s);
        if (d < 16) return failureCode(d);
        if (d < 48) {
            int change = (d & 15) - 8;  // -8 .. +7 bytes
            const size_t size = s->bytes.size();
            if (change < 0 && (size_t)-change > size) change = -(int)size;
            s->bytes.resize(size + change, d);
        }
    }
    int64_t target;
    if (mode == kIBSeekSet) {
        if (s->failSeekSet) return kResultFalse;
        target = pos;
    } else if (mode == kIBSeekCur) {
        target = s->position + pos;
    } else if (mode == kIBSeekEnd) {
        if (s->failSeekEnd) return kResultFalse;
        target = (int64_t)s->bytes.size() + s->sizeLie + pos;
    } else {
        return kInvalidArgument;
    }
    if (target < 0) return kResultFalse;
    s->position = target;
    if (result) *result = target;
    return kResultOk;
}

// Scripted decision: 0..15 fail; 16..47 a told length from the table (the
// position stays); otherwise the true position.
tresult VST3_API streamTell(IBStream* that, int64* pos) {
    MemoryStream* s = asStream(that);
    s->tells++;
    logCall(s, 'T');
    if (!pos) return kInvalidArgument;
    if (s->scripted) {
        const uint8_t d = decision(s);
        if (d < 16) return failureCode(d);
        if (d < 48) {
            *pos = toldLengths[(d - 16) % (sizeof toldLengths / sizeof toldLengths[0])];
            return kResultOk;
        }
    }
    if (s->failTell) return kResultFalse;
    *pos = s->position;
    return kResultOk;
}

const IBStreamVtbl streamVtbl = {streamQuery, streamAddRef, streamRelease, streamRead,
                                 streamWrite, streamSeek,   streamTell};

}  // namespace

MemoryStream::MemoryStream() { vtbl = &streamVtbl; }

MemoryStream::MemoryStream(std::vector<uint8_t> content) : bytes(std::move(content)) { vtbl = &streamVtbl; }

MemoryStream MemoryStream::withFloat(float value) {
    std::vector<uint8_t> content(sizeof value);
    memcpy(content.data(), &value, sizeof value);
    return MemoryStream(std::move(content));
}

MemoryStream MemoryStream::scriptedBy(std::vector<uint8_t> content, std::vector<uint8_t> script) {
    MemoryStream s(std::move(content));
    s.scripted = true;
    s.script = std::move(script);
    return s;
}
