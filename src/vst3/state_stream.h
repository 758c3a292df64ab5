// Reading the processor's state from a host stream, shared by the
// processor's setState and the controller's setComponentState.
#pragma once

#include <stdint.h>

#include "../plugin/instance.h"
#include "vst3_abi.h"

// Which stream lengths a reader accepts: the processor takes exactly the 4
// bytes of its state; the controller takes at least 4 and leaves the stream
// at its end.
enum stateLengthRule { stateExactLength, stateLongerAllowed };

// Main thread. The state's bytes, first in the stream, for the instance to
// decode. Measures the stream (seek to its end, tell, seek to its start) and
// reads only the state's 4 bytes, so no size a stream claims costs memory.
// False for a null stream, a failed seek, tell or read, or a length the rule
// refuses.
bool stateReadBytes(vst3::IBStream* stream, stateLengthRule rule, uint8_t bytes[instanceStateSize]);
