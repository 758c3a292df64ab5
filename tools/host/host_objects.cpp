/*
 * Implements the objects that a VST 3 host hands to a plug-in: the application context and the
 * parameter changes for processing. A plug-in holds a pointer to an object's face, which leads to
 * a static function table; the functions there step back from the face to the object around it.
 * The host fills the changes with add, the plug-in reads them by index, and clear empties them for
 * the next round.
 */
#include "host_objects.h"

#include <cstddef>
#include <cstring>

#include "text.h"

using namespace vst3;

// Every object here has a single face as its first field.
template <typename Object, typename Face>
static Object* objectOf(Face* face) {
    // Callers name Object explicitly, since only Face can be deduced from the argument; a wrong
    // Object would compile and misread memory.
    return (Object*)((char*)face - offsetof(Object, face));
}

template <typename Object, typename Face>
static tresult answerQuery(Face* that, const TUID id, void** obj, const Uid& own) {
    if (uidEqual(id, own) || uidEqual(id, FUnknown_iid)) {
        // A successful query hands out a new reference, which the caller gives back with a
        // release.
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
    // The count stops at 1, the host's own reference: 3 becomes 2, but 1 stays 1 however often
    // release is called.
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

// Entries are matched to the table's fields by position, so their order must follow the interface;
// the first three are the FUnknown functions.
static const IHostApplicationVtbl hostVtbl = {
    hostQueryInterface, countUp<HostApplication>, countDown<HostApplication>, hostGetName, hostCreateInstance,
};

HostApplication::HostApplication() : face{&hostVtbl}, refs(1) {}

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
    // With two points, indexes 0 and 1 pass; for others both outputs stay unwritten.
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

// Room for 64 points up front keeps add from allocating until a queue exceeds that.
ParamValueQueue::ParamValueQueue() : face{&queueVtbl}, refs(1), id(0) { points.reserve(64); }

static tresult VST3_API changesQueryInterface(IParameterChanges* that, const TUID id, void** obj) {
    return answerQuery<ParameterChanges>(that, id, obj, IParameterChanges_iid);
}
static int32 VST3_API changesGetParameterCount(IParameterChanges* that) {
    return objectOf<ParameterChanges>(that)->used;
}
static IParamValueQueue* VST3_API changesGetParameterData(IParameterChanges* that, int32 index) {
    ParameterChanges* c = objectOf<ParameterChanges>(that);
    // Queues from `used` on may carry ids from an earlier round, so they stay hidden. The pointer
    // refers into the vector: growth in add would invalidate it, so adding has to finish before
    // the plug-in reads.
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

// All queues are built here but none is in use; `used`, not the vector's size, is the count the
// plug-in sees.
ParameterChanges::ParameterChanges(int capacity) : face{&changesVtbl}, refs(1), queues((size_t)capacity), used(0) {}

void ParameterChanges::clear() {
    // Clearing a vector keeps its capacity, so the next round reuses both the queues and their
    // point storage.
    for (int i = 0; i < used; i++) queues[(size_t)i].points.clear();
    used = 0;
}

// Points with the same id share a queue, in the order they were added, with no sorting by offset.
// Adding ids 7, 9, 7 to an empty object gives two queues: 7 with two points and 9 with one.
void ParameterChanges::add(ParamID id, int32 offset, ParamValue value) {
    int i = 0;
    while (i < used && queues[(size_t)i].id != id) i++;
    if (i == used) {
        // Reached only when there are more distinct ids than queues; this growth allocates, so the
        // capacity should cover the ids expected in one round.
        if (used == (int)queues.size()) queues.emplace_back();
        queues[(size_t)i].id = id;
        used++;
    }
    queues[(size_t)i].points.emplace_back(offset, value);
}
