// The VST 3 ParameterInfo records that the controller hands to the host, one
// per entry of the core's parameter table, in its order.
#pragma once

#include "../plugin/parameters.h"
#include "vst3_abi.h"

static_assert(sizeof(vst3::ParamID) == sizeof(parameterIdentities[0].id),
              "a parameter identifier is a ParamID");

extern const vst3::ParameterInfo parameterInfo[parameterCount];
