// Reads the processor's state from a host stream: from its absolute start,
// whatever its position on entry. Only the byte counts decide; a read's own
// result code is not trusted. Main thread (the callers are setState and the
// controller's setComponentState).
#include "state_stream.h"

using namespace vst3;

// Main thread: the stream's length, with the position back at its start.
static bool stateLength(IBStream* stream, int64_t* length) {
    if (stream->vtbl->seek(stream, 0, kIBSeekEnd, nullptr) != kResultOk) return false;
    if (stream->vtbl->tell(stream, length) != kResultOk) return false;
    return stream->vtbl->seek(stream, 0, kIBSeekSet, nullptr) == kResultOk;
}

// Main thread.
bool stateReadBytes(IBStream* stream, stateLengthRule rule, uint8_t bytes[instanceStateSize]) {
    if (!stream) return false;
    int64_t length = 0;
    if (!stateLength(stream, &length)) return false;
    const int32 size = (int32)instanceStateSize;
    if (rule == stateLongerAllowed ? length < size : length != size) return false;

    int32 got = 0;
    stream->vtbl->read(stream, bytes, size, &got);
    if (got != size) return false;
    // The bytes after the state are not needed, but the stream ends up where
    // a reader of the whole state leaves it.
    if (length > size) stream->vtbl->seek(stream, 0, kIBSeekEnd, nullptr);
    return true;
}
