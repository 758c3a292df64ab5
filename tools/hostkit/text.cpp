/*
 * Converts text between UTF-8 and the UTF-16 of VST 3 records, and identifiers between bytes and
 * hex. The UTF-16 reader joins surrogate pairs and hands each code point to appendUtf8; the writer
 * splits them again. Both hex functions go through uidByteOrder, which makes them inverses on each
 * platform.
 */
#include "text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

using namespace vst3;

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    } else {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 0x3F));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
}

std::string utf8FromUtf16(const char16* text, size_t capacity) {
    std::string out;
    for (size_t i = 0; i < capacity && text[i]; i++) {
        uint32_t c = text[i];
        // A surrogate without its partner fails this test and is encoded alone, as three bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            i++;
        }
        appendUtf8(out, c);
    }
    return out;
}

void utf16FromUtf8(const std::string& text, char16* out, size_t capacity) {
    size_t n = 0;
    for (size_t i = 0; i < text.size() && n + 1 < capacity;) {
        unsigned char b = (unsigned char)text[i];
        uint32_t c = b;
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        // Keeps the lead byte's payload bits: E2 82 AC starts as 2, then becomes 0x82 and 0x20AC.
        if (extra) c = b & (0x3F >> extra);
        i++;
        for (int k = 0; k < extra && i < text.size(); k++, i++) c = (c << 6) | ((unsigned char)text[i] & 0x3F);
        if (c >= 0x10000) {
            // A pair needs two units besides the final zero; the text ends here rather than with
            // half a pair.
            if (n + 2 >= capacity) break;
            c -= 0x10000;
            out[n++] = (char16)(0xD800 + (c >> 10));
            out[n++] = (char16)(0xDC00 + (c & 0x3FF));
        } else {
            out[n++] = (char16)c;
        }
    }
    out[n] = 0;
}

std::string fieldText(const char* field, size_t capacity) {
    size_t n = 0;
    while (n < capacity && field[n]) n++;
    return std::string(field, n);
}

// Byte positions of the digits of l1 l2 l3 l4 in the platform's layout.
#if defined(_WIN32)
static const int uidByteOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
#else
static const int uidByteOrder[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
#endif

std::string uidHex(const int8* tuid) {
    std::string out;
    char digits[3];
    for (int i = 0; i < 16; i++) {
        // Without the uint8_t cast a byte of 0x80 would be sign-extended to FFFFFF80 and cut to
        // "FF".
        std::snprintf(digits, sizeof digits, "%02X", (unsigned)(uint8_t)tuid[uidByteOrder[i]]);
        out += digits;
    }
    return out;
}

bool uidFromHex(const std::string& hex, TUID out) {
    if (hex.size() != 32) return false;
    for (int i = 0; i < 16; i++) {
        unsigned value = 0;
        // sscanf alone would accept " 5" or "+5", hence the check of both characters. Bytes before
        // a bad pair are already in `out` when this returns false.
        if (std::sscanf(hex.substr(2 * i, 2).c_str(), "%2x", &value) != 1 || !std::isxdigit((unsigned char)hex[2 * i]) ||
            !std::isxdigit((unsigned char)hex[2 * i + 1]))
            return false;
        out[uidByteOrder[i]] = (int8)value;
    }
    return true;
}

std::string lowerCase(std::string text) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold.
    for (char& c : text) c = (char)std::tolower((unsigned char)c);
    return text;
}
