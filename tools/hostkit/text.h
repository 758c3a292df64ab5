// Text helpers for the host: UTF-16 <-> UTF-8 and identifiers as hex.
#pragma once

#include <cstdint>
#include <string>

#include "vst3/vst3_abi.h"

// The code point `c` appended to `out` in UTF-8.
void appendUtf8(std::string& out, uint32_t c);
// UTF-16 text of at most `capacity` code units (stops at the first zero).
std::string utf8FromUtf16(const vst3::char16* text, size_t capacity);
// Writes text into a UTF-16 buffer of `capacity` units, always zero-terminated.
void utf16FromUtf8(const std::string& text, vst3::char16* out, size_t capacity);
// 8-bit text of a fixed-width record field (may lack a terminating zero).
std::string fieldText(const char* field, size_t capacity);

// An identifier as host and module exchange it (platform byte order) written
// as the 32 hex digits of its words l1 l2 l3 l4, the form of moduleinfo.json.
std::string uidHex(const vst3::int8* tuid);
// The inverse of uidHex; false when the text is not 32 hex digits.
bool uidFromHex(const std::string& hex, vst3::TUID out);

// Lower-case copy, for matching parameter names.
std::string lowerCase(std::string text);
