// Reads a host stream whole: from its absolute start to its end, whatever its
// position on entry. Only the byte counts decide; the read's own result code
// is not trusted. Main thread (the callers are setState and the controller's
// setComponentState).
#include "state_stream.h"

#include <stdlib.h>
#include <string.h>

using namespace vst3;

int32_t stateRead(IBStream* stream, void** data, int64_t* length) {
    if (stream->vtbl->seek(stream, 0, kIBSeekEnd, nullptr) != kResultOk) return -1;
    if (stream->vtbl->tell(stream, length) != kResultOk) return -1;
    if (stream->vtbl->seek(stream, 0, kIBSeekSet, nullptr) != kResultOk) return -1;
    if (*length <= 0) {
        *data = nullptr;
        return 0;
    }

    uint8_t* buffer = (uint8_t*)malloc((size_t)*length);
    if (!buffer) return -1;
    for (int64_t offset = 0; offset < *length;) {
        int64_t left = *length - offset;
        int32 request = left < 2147483647 ? (int32)left : 2147483647;
        int32 got = 0;
        stream->vtbl->read(stream, buffer + offset, request, &got);
        if (got != request) {
            free(buffer);
            return -1;
        }
        offset += got;
    }
    *data = buffer;
    return 0;
}

bool stateReadCutoff(IBStream* stream, bool longerAllowed, float* cutoff) {
    if (!stream) return false;
    void* data = nullptr;
    int64_t length = 0;
    if (stateRead(stream, &data, &length) != 0) return false;
    const int64_t size = (int64_t)sizeof(float);
    const bool fits = longerAllowed ? length >= size : length == size;
    float value = 0;
    if (fits) memcpy(&value, data, sizeof value);
    free(data);
    if (!fits || value != value) return false;
    *cutoff = value;
    return true;
}
