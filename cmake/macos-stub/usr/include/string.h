/* Stand-in for the macOS <string.h>: only what the module uses. */
#ifndef HV_MACOS_STUB_STRING_H
#define HV_MACOS_STUB_STRING_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
void* memcpy(void* __restrict to, const void* __restrict from, size_t n);
void* memset(void* block, int value, size_t n);
size_t strlen(const char* s);
char* strdup(const char* s);
char* strrchr(const char* s, int c);
#ifdef __cplusplus
}
#endif
#endif
