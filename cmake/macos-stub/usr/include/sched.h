/* Stand-in for the macOS <sched.h>: the thread yield. */
#ifndef HV_MACOS_STUB_SCHED_H
#define HV_MACOS_STUB_SCHED_H
#ifdef __cplusplus
extern "C" {
#endif
int sched_yield(void);
#ifdef __cplusplus
}
#endif
#endif
