// Reading the processor's state from a host stream, shared by the
// processor's setState and the controller's setComponentState.
#pragma once

#include "vst3_abi.h"

// Which stream lengths a reader accepts: the processor takes exactly the 4
// bytes of its state; the controller takes at least 4 and leaves the stream
// at its end.
enum stateLengthRule { stateExactLength, stateLongerAllowed };

// Main thread. The processor's state: one little-endian float, the cutoff in
// Hz, first in the stream. Measures the stream (seek to its end, tell, seek
// to its start) and reads only the 4 bytes of the float, so no size a stream
// claims costs memory. Gives the float when it is a number; false for a null stream, a
// failed seek, tell or read, a length the rule refuses or a NaN.
bool stateReadCutoff(vst3::IBStream* stream, stateLengthRule rule, float* cutoff);
