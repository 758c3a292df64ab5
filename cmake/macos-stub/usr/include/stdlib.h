/* Stand-in for the macOS <stdlib.h>: only what the module uses. */
#ifndef HV_MACOS_STUB_STDLIB_H
#define HV_MACOS_STUB_STDLIB_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
void* malloc(size_t size);
void free(void* block);
/* The allocating form (resolved == NULL) needs the extended variant, which
   the real header selects on x86_64 and arm64 alike. */
char* realpath(const char* __restrict path, char* __restrict resolved) __asm("_realpath$DARWIN_EXTSN");
#ifdef __cplusplus
}
#endif
#endif
