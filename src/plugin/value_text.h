// Parameter values as text: plain values written with two truncated decimals,
// and UTF-16 decimal text read back. Locale-free; the separator is always ".".
#pragma once

// The host's text buffer: 128 UTF-16 code units, terminator included.
enum { valueTextCapacity = 128 };

// Any thread: writes v into a buffer of valueTextCapacity code units.
void formatPlainValue(double v, char16_t* text);

// Any thread: reads a decimal number from UTF-16 text; stops at the first
// code unit that does not fit. True when the text starts with a number: an
// optional "-", then a digit, or "." and a digit.
bool readPlainValue(const char16_t* text, double* value);

// The same two routines on UTF-8 (the text is ASCII): the same digits, the
// same reading. formatPlainValueUtf8 writes at most valueTextCapacity bytes,
// terminator included; readPlainValueUtf8 also gives where the number ended.
void formatPlainValueUtf8(double v, char* text);
bool readPlainValueUtf8(const char* text, double* value, const char** end);
