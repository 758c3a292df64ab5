// The edit controller's two faces. Every method runs on the host's main
// thread; nothing here locks, and the controller never calls the host.
#include "controller.h"

#include <stdlib.h>

#include "../plugin/instance.h"
#include "../plugin/value_checks.h"
#include "parameter_info.h"
#include "state_stream.h"
#include "value_text.h"

using namespace vst3;

// Any thread: the Cutoff's description, constant data.
static const parameterDescription* cutoff() {
    return &parameterInData[parameterIndexCutoff];
}

// ---------------------------------------------------------- FUnknown, common

// The interfaces the controller answers, each by its face.
static constexpr faceEntry controllerFaces[] = {
    {&FUnknown_iid, offsetof(controllerObject, vtblIEditController)},
    {&IPluginBase_iid, offsetof(controllerObject, vtblIEditController)},
    {&IEditController_iid, offsetof(controllerObject, vtblIEditController)},
    {&IMidiMapping_iid, offsetof(controllerObject, vtblIMidiMapping)},
};

// Any thread.
const faceEntry* controllerFaceFor(const void* iid) {
    return faceFind(controllerFaces, iid);
}

// Any thread the host allows: the same answers through both faces.
static tresult objectQueryInterface(controllerObject* controller, const TUID iid, void** obj) {
    return faceQueryInterface(controller, controllerFaceFor(iid), obj);
}

// Any thread, on several at once too. The last release gives back a component handler
// that is still held, then frees the block.
static uint32 objectRelease(controllerObject* controller) {
    uint32 count = objectCountDown(controller);
    if (count == 0) {
        IComponentHandler* handler = controller->componentHandler;
        controller->componentHandler = nullptr;
        if (handler) handler->vtbl->release(handler);
        free(controller);
    }
    return count;
}

// ------------------------------------------------------------- IEditController

typedef faceUnknownSlots<controllerObject, IEditController, controllerFromIEditController>
    controllerIEditControllerUnknown;

// Main thread. A null context succeeds but leaves the controller
// uninitialized.
static tresult VST3_API controllerInitialize(IEditController* self, FUnknown* context) {
    controllerObject* controller = controllerFromIEditController(self);
    if (controller->hostContext) return kResultFalse;
    controller->hostContext = context;
    controller->parameterValue = instanceDefaultValue(parameterIndexCutoff);
    return kResultOk;
}

// Main thread. The value and the component handler stay.
static tresult VST3_API controllerTerminate(IEditController* self) {
    controllerFromIEditController(self)->hostContext = nullptr;
    return kResultOk;
}

// Main thread. Follows the processor's state: its first 4 bytes, as the
// instance decodes them. Longer states are accepted; the host is not told of
// the change.
static tresult VST3_API controllerSetComponentState(IEditController* self, IBStream* state) {
    controllerObject* controller = controllerFromIEditController(self);
    uint8_t bytes[instanceStateSize];
    if (!stateReadBytes(state, stateLongerAllowed, bytes)) return kResultFalse;
    return instanceStateDecode(bytes, &controller->parameterValue) ? kResultOk : kResultFalse;
}

// Main thread. The controller keeps no state of its own.
static tresult VST3_API controllerSetState(IEditController*, IBStream*) {
    return kNotImplemented;
}

// Main thread.
static tresult VST3_API controllerGetState(IEditController*, IBStream*) {
    return kNotImplemented;
}

// Main thread.
static int32 VST3_API controllerGetParameterCount(IEditController*) {
    return parameterCount;
}

// Main thread.
static tresult VST3_API controllerGetParameterInfo(IEditController*, int32 paramIndex, ParameterInfo* info) {
    if (!info) return kInvalidArgument;
    if (paramIndex != parameterIndexCutoff) return kResultFalse;
    *info = parameterInfo[parameterIndexCutoff];
    return kResultOk;
}

// Main thread. Converted, neither adjusted nor clamped.
static tresult VST3_API controllerGetParamStringByValue(IEditController*, ParamID id, ParamValue valueNormalized,
                                                        TChar* string) {
    if (!string) return kInvalidArgument;
    if (id != parameterIdCutoff) return kResultFalse;
    formatPlainValue(paramNormalizedToPlain(cutoff(), valueNormalized), string);
    return kResultOk;
}

// Main thread. Text without a number, and a plain value without a finite
// normalized value (0 Hz and below), fail and write nothing; everything else
// is converted without clamping. Under the cutoff's logarithmic law text
// without a number (read as 0) would fail as non-finite anyway; refusing it
// first keeps the failure independent of the law.
static tresult VST3_API controllerGetParamValueByString(IEditController*, ParamID id, TChar* string,
                                                        ParamValue* valueNormalized) {
    if (!valueNormalized) return kInvalidArgument;
    if (id != parameterIdCutoff) return kResultFalse;
    double plain = 0.0;
    if (!readPlainValue(string, &plain)) return kResultFalse;
    double normalized = paramPlainToNormalized(cutoff(), plain);
    if (!valueIsFinite(normalized)) return kResultFalse;
    *valueNormalized = normalized;
    return kResultOk;
}

// Main thread. Any ParamID converts by the cutoff's law.
static ParamValue VST3_API controllerNormalizedParamToPlain(IEditController*, ParamID, ParamValue valueNormalized) {
    return paramNormalizedToPlain(cutoff(), valueNormalized);
}

// Main thread.
static ParamValue VST3_API controllerPlainParamToNormalized(IEditController*, ParamID, ParamValue plainValue) {
    return paramPlainToNormalized(cutoff(), plainValue);
}

// Main thread.
static ParamValue VST3_API controllerGetParamNormalized(IEditController* self, ParamID) {
    return paramPlainToNormalized(cutoff(), controllerFromIEditController(self)->parameterValue);
}

// Main thread. Stored as the instance's rule makes it (a NaN refused); the
// host is not notified.
static tresult VST3_API controllerSetParamNormalized(IEditController* self, ParamID id, ParamValue value) {
    if (id != parameterIdCutoff) return kResultFalse;
    return instanceValueFromNormalized(parameterIndexCutoff, value, &controllerFromIEditController(self)->parameterValue)
               ? kResultOk
               : kResultFalse;
}

// Main thread. Holds one counted reference; the handler is never called
// otherwise.
static tresult VST3_API controllerSetComponentHandler(IEditController* self, IComponentHandler* handler) {
    controllerObject* controller = controllerFromIEditController(self);
    if (handler == controller->componentHandler) return kResultOk;
    if (controller->componentHandler) controller->componentHandler->vtbl->release(controller->componentHandler);
    controller->componentHandler = handler;
    if (handler) handler->vtbl->addRef(handler);
    return kResultOk;
}

// Main thread. No editor.
static IPlugView* VST3_API controllerCreateView(IEditController*, FIDString) {
    return nullptr;
}

const IEditControllerVtbl controllerVtblIEditController = {
    controllerIEditControllerUnknown::queryInterface,
    controllerIEditControllerUnknown::addRef,
    controllerIEditControllerUnknown::release,
    controllerInitialize,
    controllerTerminate,
    controllerSetComponentState,
    controllerSetState,
    controllerGetState,
    controllerGetParameterCount,
    controllerGetParameterInfo,
    controllerGetParamStringByValue,
    controllerGetParamValueByString,
    controllerNormalizedParamToPlain,
    controllerPlainParamToNormalized,
    controllerGetParamNormalized,
    controllerSetParamNormalized,
    controllerSetComponentHandler,
    controllerCreateView,
};

// ---------------------------------------------------------------- IMidiMapping

typedef faceUnknownSlots<controllerObject, IMidiMapping, controllerFromIMidiMapping> controllerIMidiMappingUnknown;

// Main thread. No MIDI controller is assigned.
static tresult VST3_API controllerGetMidiControllerAssignment(IMidiMapping*, int32, int16, CtrlNumber, ParamID*) {
    return kInvalidArgument;
}

const IMidiMappingVtbl controllerVtblIMidiMapping = {
    controllerIMidiMappingUnknown::queryInterface,
    controllerIMidiMappingUnknown::addRef,
    controllerIMidiMappingUnknown::release,
    controllerGetMidiControllerAssignment,
};
