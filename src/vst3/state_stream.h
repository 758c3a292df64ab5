// Reading a whole host stream, shared by the processor's setState and the
// controller's setComponentState.
#pragma once

#include "vst3_abi.h"

// Reads the stream from its absolute start to its end into a new heap buffer.
// Returns 0 on success (data null when the stream is empty; otherwise the
// caller frees it) and -1 on any failure, with nothing left allocated.
int32_t stateRead(vst3::IBStream* stream, void** data, int64_t* length);

// The processor's state: one little-endian float, the cutoff in Hz, first in
// the stream. Reads the stream whole and gives the float when the state holds
// exactly 4 bytes (or, with longerAllowed, at least 4) and is a number. False
// for a null stream, a failed read, a wrong length or a NaN.
bool stateReadCutoff(vst3::IBStream* stream, bool longerAllowed, float* cutoff);
