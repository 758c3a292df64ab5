// The edit controller: one heap block per instance with its IEditController
// and IMidiMapping faces at its start. It keeps its own copy of the cutoff
// and learns the processor's only through setComponentState. Main thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "faces.h"
#include "vst3_abi.h"

struct controllerObject {
    const vst3::IEditControllerVtbl* vtblIEditController;  // the object's identity
    const vst3::IMidiMappingVtbl* vtblIMidiMapping;
    uint32_t refCount;  // atomic steps only (faces.h)
    vst3::FUnknown* hostContext;  // borrowed; null while not initialized
    double parameterValue;        // the cutoff in Hz, adjusted and clamped
    vst3::IComponentHandler* componentHandler;  // counted reference, or null
};

static_assert(offsetof(controllerObject, vtblIEditController) == 0, "IEditController face is the object's address");
static_assert(offsetof(controllerObject, vtblIMidiMapping) == sizeof(void*), "IMidiMapping face");

extern const vst3::IEditControllerVtbl controllerVtblIEditController;
extern const vst3::IMidiMappingVtbl controllerVtblIMidiMapping;

// Any thread: from each face to the object; each helper takes only its face.
inline controllerObject* controllerFromIEditController(vst3::IEditController* face) {
    return (controllerObject*)((char*)face - offsetof(controllerObject, vtblIEditController));
}
inline controllerObject* controllerFromIMidiMapping(vst3::IMidiMapping* face) {
    return (controllerObject*)((char*)face - offsetof(controllerObject, vtblIMidiMapping));
}

// Any thread: the face that answers an interface identifier, for
// queryInterface and createInstance alike; null for one the controller lacks.
const faceEntry* controllerFaceFor(const void* iid);
