/* Stand-in for the macOS <dlfcn.h>: dladdr only. */
#ifndef HV_MACOS_STUB_DLFCN_H
#define HV_MACOS_STUB_DLFCN_H
#ifdef __cplusplus
extern "C" {
#endif
typedef struct dl_info {
    const char* dli_fname; /* file that holds the address */
    void* dli_fbase;       /* its load address */
    const char* dli_sname; /* nearest symbol */
    void* dli_saddr;       /* its address */
} Dl_info;
int dladdr(const void* address, Dl_info* info);
#ifdef __cplusplus
}
#endif
#endif
