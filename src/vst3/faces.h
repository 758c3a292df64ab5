// What the processor and the controller share as objects a host holds
// through several faces. A face is one word at the object's start that points
// to an interface's table, so the face's address is the interface pointer the
// host holds; the object's table of faces says which face answers which
// interface identifier, for queryInterface and for createInstance alike.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../plugin/machine.h"
#include "vst3_abi.h"

// One interface an object answers, and the offset of the face that answers it.
struct faceEntry {
    const vst3::Uid* iid;
    size_t offset;
};

// Any thread: the entry that answers iid, or null when the object has none.
template <size_t count>
inline const faceEntry* faceFind(const faceEntry (&faces)[count], const void* iid) {
    for (size_t i = 0; i < count; i++) {
        if (vst3::uidEqual(iid, *faces[i].iid)) return &faces[i];
    }
    return nullptr;
}

// Any thread the host allows: queryInterface on any face of an object with a
// refCount. The same answers through every face; an answer is counted.
template <typename Object>
inline vst3::tresult faceQueryInterface(Object* object, const faceEntry* face, void** obj) {
    if (!obj) return vst3::kInvalidArgument;
    if (!face) {
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    *obj = (char*)object + face->offset;
    platformCountUp(&object->refCount);
    return vst3::kResultOk;
}

// Any thread, on several at once too: the count is changed atomically.
template <typename Object>
inline uint32_t objectAddRef(Object* object) {
    return platformCountUp(&object->refCount);
}

// Any thread, on several at once too: the new count. Only the caller that
// brings it to 0 may free the object.
template <typename Object>
inline uint32_t objectCountDown(Object* object) {
    return platformCountDown(&object->refCount);
}

// The three FUnknown slots of one face of an object, on any thread the host
// allows: fromFace, the face's own helper, finds the object, and the
// object's operations do the rest. Beside its face table every object type
// has objectQueryInterface(Object*, const TUID, void**) and
// objectRelease(Object*), found by the object's type where a table of slots
// is defined.
template <typename Object, typename Face, Object* (*fromFace)(Face*)>
struct faceUnknownSlots {
    static vst3::tresult VST3_API queryInterface(Face* self, const vst3::TUID iid, void** obj) {
        return objectQueryInterface(fromFace(self), iid, obj);
    }
    static vst3::uint32 VST3_API addRef(Face* self) {
        return objectAddRef(fromFace(self));
    }
    static vst3::uint32 VST3_API release(Face* self) {
        return objectRelease(fromFace(self));
    }
};
