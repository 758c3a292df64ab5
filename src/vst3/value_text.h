// Parameter values as text for the controller: the core's formatter and
// reader, and TCharToD, the reader under the name VST 3 hosts look up.
#pragma once

#include "../plugin/value_text.h"
#include "vst3_abi.h"

static_assert(sizeof(vst3::String128) == valueTextCapacity * sizeof(char16_t), "the text buffer is a String128");

// Any thread: readPlainValue without the answer. Exported by name on Linux
// and macOS.
VST3_EXPORT_POSIX void TCharToD(const vst3::TChar* text, double* value);
