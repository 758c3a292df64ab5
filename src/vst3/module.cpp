// Module globals and the allocating formatter, shared by every platform's
// entry. The entry and exit steps themselves are per platform:
// module_posix.cpp (Linux, macOS; called by entry_linux.cpp and
// entry_macos.cpp) and entry_windows.cpp (DllMain).
#include "module.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

// Zero and null at load; only the entry and exit steps change them.
int32_t refs = 0;
char* bindir = nullptr;
char* datadir = nullptr;

// Main thread (called from the entry only).
char* x_asprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    char* text = length < 0 ? nullptr : (char*)malloc((size_t)length + 1);
    if (text) vsprintf(text, format, args);
    va_end(args);
    return text;
}
