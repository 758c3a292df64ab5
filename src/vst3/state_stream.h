// Reading a whole host stream, shared by the processor's setState and the
// controller's setComponentState.
#pragma once

#include "vst3_abi.h"

// Reads the stream from its absolute start to its end into a new heap buffer.
// Returns 0 on success (data null when the stream is empty; otherwise the
// caller frees it) and -1 on any failure, with nothing left allocated.
int32_t stateRead(vst3::IBStream* stream, void** data, int64_t* length);
