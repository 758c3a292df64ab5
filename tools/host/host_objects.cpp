#include "host_objects.h"

#include <cstddef>
#include <cstring>

#include "text.h"

using namespace vst3;

// Every object here has a single face as its first field.
template <typename Object, typename Face>
static Object* objectOf(Face* face) {
    return (Object*)((char*)face - offsetof(Object, face));
}

template <typename Object, typename Face>
static tresult answerQuery(Face* that, const TUID id, void** obj, const Uid& own) {
    if (uidEqual(id, own) || uidEqual(id, FUnknown_iid)) {
        objectOf<Object>(that)->refs++;
        *obj = that;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

template <typename Object, typename Face>
static uint32 countUp(Face* that) {
    return ++objectOf<Object>(that)->refs;
}

// The host owns these objects; a release never frees them.
template <typename Object, typename Face>
static uint32 countDown(Face* that) {
    Object* o = objectOf<Object>(that);
    return o->refs > 1 ? --o->refs : 1;
}

// ------------------------------------------------------------ host context

// Any thread.
static tresult VST3_API hostQueryInterface(IHostApplication* that, const TUID id, void** obj) {
    return answerQuery<HostApplication>(that, id, obj, IHostApplication_iid);
}
// Main thread.
static tresult VST3_API hostGetName(IHostApplication*, TChar* name) {
    utf16FromUtf8("vst3host", name, 128);
    return kResultOk;
}
// Main thread. This host creates no messages or attribute lists.
static tresult VST3_API hostCreateInstance(IHostApplication*, TUID, TUID, void** obj) {
    *obj = nullptr;
    return kResultFalse;
}

static const IHostApplicationVtbl hostVtbl = {
    hostQueryInterface, countUp<HostApplication>, countDown<HostApplication>, hostGetName, hostCreateInstance,
};

HostApplication::HostApplication() : face{&hostVtbl}, refs(1) {}

// ------------------------------------------------------------ memory stream

static tresult VST3_API streamQueryInterface(IBStream* that, const TUID id, void** obj) {
    return answerQuery<MemoryStream>(that, id, obj, IBStream_iid);
}
// Main thread (state calls).
static tresult VST3_API streamRead(IBStream* that, void* buffer, int32 numBytes, int32* numBytesRead) {
    MemoryStream* s = objectOf<MemoryStream>(that);
    int64 available = (int64)s->bytes.size() - s->position;
    int32 n = numBytes < 0 ? 0 : (int32)(available < numBytes ? (available < 0 ? 0 : available) : numBytes);
    if (n) std::memcpy(buffer, s->bytes.data() + s->position, (size_t)n);
    s->position += n;
    if (numBytesRead) *numBytesRead = n;
    return kResultOk;
}
static tresult VST3_API streamWrite(IBStream* that, void* buffer, int32 numBytes, int32* numBytesWritten) {
    MemoryStream* s = objectOf<MemoryStream>(that);
    if (numBytes < 0) return kInvalidArgument;
    size_t end = (size_t)s->position + (size_t)numBytes;
    if (end > s->bytes.size()) s->bytes.resize(end);
    if (numBytes) std::memcpy(s->bytes.data() + s->position, buffer, (size_t)numBytes);
    s->position += numBytes;
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
}
static tresult VST3_API streamSeek(IBStream* that, int64 pos, int32 mode, int64* result) {
    MemoryStream* s = objectOf<MemoryStream>(that);
    int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? s->position : (int64)s->bytes.size();
    if (mode < kIBSeekSet || mode > kIBSeekEnd || base + pos < 0) return kInvalidArgument;
    s->position = base + pos;
    if (result) *result = s->position;
    return kResultOk;
}
static tresult VST3_API streamTell(IBStream* that, int64* pos) {
    if (!pos) return kInvalidArgument;
    *pos = objectOf<MemoryStream>(that)->position;
    return kResultOk;
}

static const IBStreamVtbl streamVtbl = {
    streamQueryInterface, countUp<MemoryStream>, countDown<MemoryStream>, streamRead, streamWrite, streamSeek,
    streamTell,
};

MemoryStream::MemoryStream() : face{&streamVtbl}, refs(1), position(0) {}
MemoryStream::MemoryStream(std::vector<uint8_t> content)
    : face{&streamVtbl}, refs(1), bytes(std::move(content)), position(0) {}

// ------------------------------------------------------ parameter changes

// Audio thread (read by the plug-in inside process).
static tresult VST3_API queueQueryInterface(IParamValueQueue* that, const TUID id, void** obj) {
    return answerQuery<ParamValueQueue>(that, id, obj, IParamValueQueue_iid);
}
static ParamID VST3_API queueGetParameterId(IParamValueQueue* that) { return objectOf<ParamValueQueue>(that)->id; }
static int32 VST3_API queueGetPointCount(IParamValueQueue* that) {
    return (int32)objectOf<ParamValueQueue>(that)->points.size();
}
static tresult VST3_API queueGetPoint(IParamValueQueue* that, int32 index, int32* sampleOffset, ParamValue* value) {
    ParamValueQueue* q = objectOf<ParamValueQueue>(that);
    if (index < 0 || index >= (int32)q->points.size()) return kResultFalse;
    *sampleOffset = q->points[(size_t)index].first;
    *value = q->points[(size_t)index].second;
    return kResultOk;
}
// Output queues are not offered, so the plug-in has nothing to add to.
static tresult VST3_API queueAddPoint(IParamValueQueue*, int32, ParamValue, int32*) { return kResultFalse; }

static const IParamValueQueueVtbl queueVtbl = {
    queueQueryInterface, countUp<ParamValueQueue>, countDown<ParamValueQueue>, queueGetParameterId,
    queueGetPointCount, queueGetPoint, queueAddPoint,
};

ParamValueQueue::ParamValueQueue() : face{&queueVtbl}, refs(1), id(0) { points.reserve(64); }

static tresult VST3_API changesQueryInterface(IParameterChanges* that, const TUID id, void** obj) {
    return answerQuery<ParameterChanges>(that, id, obj, IParameterChanges_iid);
}
static int32 VST3_API changesGetParameterCount(IParameterChanges* that) {
    return objectOf<ParameterChanges>(that)->used;
}
static IParamValueQueue* VST3_API changesGetParameterData(IParameterChanges* that, int32 index) {
    ParameterChanges* c = objectOf<ParameterChanges>(that);
    return index >= 0 && index < c->used ? &c->queues[(size_t)index].face : nullptr;
}
static IParamValueQueue* VST3_API changesAddParameterData(IParameterChanges*, const ParamID*, int32* index) {
    if (index) *index = -1;
    return nullptr;
}

static const IParameterChangesVtbl changesVtbl = {
    changesQueryInterface, countUp<ParameterChanges>, countDown<ParameterChanges>, changesGetParameterCount,
    changesGetParameterData, changesAddParameterData,
};

ParameterChanges::ParameterChanges(int capacity) : face{&changesVtbl}, refs(1), queues((size_t)capacity), used(0) {}

void ParameterChanges::clear() {
    for (int i = 0; i < used; i++) queues[(size_t)i].points.clear();
    used = 0;
}

void ParameterChanges::add(ParamID id, int32 offset, ParamValue value) {
    int i = 0;
    while (i < used && queues[(size_t)i].id != id) i++;
    if (i == used) {
        if (used == (int)queues.size()) queues.emplace_back();
        queues[(size_t)i].id = id;
        used++;
    }
    queues[(size_t)i].points.emplace_back(offset, value);
}
