// Instance creation (createInstance, factory slot 6): the class by its ID,
// the face by the requested interface, one heap block per object. Any
// thread: it keeps no state of its own.
//
// The new block is cleared before the faces are set, so a host that calls out
// of order (process before initialize or setActive) meets defined fields: no
// channel pointer, processing switched off, silence.
#include <stdlib.h>
#include <string.h>

#include "description.h"
#include "../plugin/instance.h"
#include "controller.h"
#include "factory.h"
#include "processor.h"

using namespace vst3;

// Any thread: a processor presented through the face that answers iid.
static tresult createProcessor(FIDString iid, void** obj) {
    const faceEntry* face = pluginFaceFor(iid);
    if (!face) return kNoInterface;

    pluginObject* plugin = (pluginObject*)malloc(sizeof(pluginObject));
    if (!plugin) return kOutOfMemory;
    memset(plugin, 0, sizeof *plugin);
    plugin->vtblIComponent = &pluginVtblIComponent;
    plugin->vtblIAudioProcessor = &pluginVtblIAudioProcessor;
    plugin->vtblIProcessContextRequirements = &pluginVtblIProcessContextRequirements;
    plugin->refCount = 1;
    plugin->hostContext = nullptr;
    *obj = (char*)plugin + face->offset;
    return kResultOk;
}

// Any thread: a controller presented through its IEditController face.
static tresult createController(FIDString iid, void** obj) {
    // Only the identity face: IMidiMapping is reached through queryInterface
    // on the controller.
    const faceEntry* face = controllerFaceFor(iid);
    if (!face || face->offset != offsetof(controllerObject, vtblIEditController)) return kNoInterface;

    controllerObject* controller = (controllerObject*)malloc(sizeof(controllerObject));
    if (!controller) return kOutOfMemory;
    memset(controller, 0, sizeof *controller);
    controller->vtblIEditController = &controllerVtblIEditController;
    controller->vtblIMidiMapping = &controllerVtblIMidiMapping;
    controller->refCount = 1;
    controller->hostContext = nullptr;
    controller->componentHandler = nullptr;
    // A host that asks before initialize meets the default, not 0 Hz.
    controller->parameterValue = instanceDefaultValue(parameterIndexCutoff);
    *obj = (char*)controller + face->offset;
    return kResultOk;
}

// Any thread.
tresult VST3_API factoryCreateInstance(IPluginFactory3*, FIDString cid, FIDString iid, void** obj) {
    if (uidEqual(cid, dataPluginCID)) return createProcessor(iid, obj);
    if (uidEqual(cid, dataControllerCID)) return createController(iid, obj);
    *obj = nullptr;
    return kNoInterface;
}
