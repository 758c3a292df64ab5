// The module's one static class factory (IPluginFactory3).
#pragma once

#include "vst3_abi.h"

extern vst3::IPluginFactory3 factory;

// Slot 6 of the factory table (counting from 0, queryInterface being 0):
// creates a processor or a controller. Any thread.
vst3::tresult VST3_API factoryCreateInstance(vst3::IPluginFactory3* self, vst3::FIDString cid,
                                             vst3::FIDString iid, void** obj);
