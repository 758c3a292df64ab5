// Parameter values as text: plain values written with two truncated decimals,
// and UTF-16 decimal text read back. Locale-free; the separator is always ".".
#pragma once

#include "vst3_abi.h"

// Any thread: writes v into a String128 (at most 128 code units, terminator
// included).
void formatPlainValue(double v, vst3::TChar* text);

// Any thread: reads a decimal number from UTF-16 text; stops at the first
// code unit that does not fit. True when the text starts with a number: an
// optional "-", then a digit, or "." and a digit.
bool readPlainValue(const vst3::TChar* text, double* value);

// Any thread: readPlainValue without the answer. Exported by name on Linux
// and macOS.
VST3_EXPORT_POSIX void TCharToD(const vst3::TChar* text, double* value);
