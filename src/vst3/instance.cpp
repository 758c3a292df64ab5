// Instance creation (createInstance, factory slot 6): the class by its ID,
// the face by the requested interface, one heap block per object. Any
// thread: it keeps no state of its own.
//
// The new block is cleared before the faces are set, so a host that calls out
// of order (process before initialize or setActive) meets defined fields: no
// channel pointer, processing switched off, silence.
#include <stdlib.h>
#include <string.h>

#include "../plugin/description.h"
#include "controller.h"
#include "factory.h"
#include "processor.h"

using namespace vst3;

static tresult createProcessor(FIDString iid, void** obj) {
    size_t face;
    if (uidEqual(iid, FUnknown_iid) || uidEqual(iid, IPluginBase_iid) || uidEqual(iid, IComponent_iid)) {
        face = offsetof(pluginObject, vtblIComponent);
    } else if (uidEqual(iid, IAudioProcessor_iid)) {
        face = offsetof(pluginObject, vtblIAudioProcessor);
    } else if (uidEqual(iid, IProcessContextRequirements_iid)) {
        face = offsetof(pluginObject, vtblIProcessContextRequirements);
    } else {
        return kNoInterface;
    }

    pluginObject* plugin = (pluginObject*)malloc(sizeof(pluginObject));
    if (!plugin) return kOutOfMemory;
    memset(plugin, 0, sizeof *plugin);
    plugin->vtblIComponent = &pluginVtblIComponent;
    plugin->vtblIAudioProcessor = &pluginVtblIAudioProcessor;
    plugin->vtblIProcessContextRequirements = &pluginVtblIProcessContextRequirements;
    plugin->refCount = 1;
    plugin->hostContext = nullptr;
    *obj = (char*)plugin + face;
    return kResultOk;
}

static tresult createController(FIDString iid, void** obj) {
    // IMidiMapping is reached through queryInterface on the controller.
    if (!uidEqual(iid, FUnknown_iid) && !uidEqual(iid, IPluginBase_iid) && !uidEqual(iid, IEditController_iid)) {
        return kNoInterface;
    }

    controllerObject* controller = (controllerObject*)malloc(sizeof(controllerObject));
    if (!controller) return kOutOfMemory;
    memset(controller, 0, sizeof *controller);
    controller->vtblIEditController = &controllerVtblIEditController;
    controller->vtblIMidiMapping = &controllerVtblIMidiMapping;
    controller->refCount = 1;
    controller->hostContext = nullptr;
    controller->componentHandler = nullptr;
    *obj = &controller->vtblIEditController;
    return kResultOk;
}

tresult VST3_API factoryCreateInstance(IPluginFactory3*, FIDString cid, FIDString iid, void** obj) {
    if (uidEqual(cid, dataPluginCID)) return createProcessor(iid, obj);
    if (uidEqual(cid, dataControllerCID)) return createController(iid, obj);
    *obj = nullptr;
    return kNoInterface;
}
