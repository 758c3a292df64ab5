/* Stand-in for the macOS <stdio.h>: the formatting functions the module uses. */
#ifndef HV_MACOS_STUB_STDIO_H
#define HV_MACOS_STUB_STDIO_H
#include <stdarg.h>
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
int sprintf(char* __restrict out, const char* __restrict format, ...);
int vsprintf(char* __restrict out, const char* __restrict format, va_list args);
int vsnprintf(char* __restrict out, size_t size, const char* __restrict format, va_list args);
#ifdef __cplusplus
}
#endif
#endif
