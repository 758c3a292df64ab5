/*
 * Counts the forbidden calls a thread makes between enterAudio and leaveAudio, without stopping
 * them. The linker sends each wrapped function to its __wrap_ version, which passes its name to
 * note and then does the real work, so the program behaves as before. The inside flag belongs to
 * each thread, while the count and the first name are shared by the whole process. A caller
 * resets, enters, runs the code under test, leaves, and only then reads the result. selfTest runs
 * that sequence on known calls and aborts if too few were counted.
 */
#include "rt_guard.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Stays undefined in other builds, which the #if tests below read as 0. The nested #if keeps
// compilers without __has_feature from having to parse its call syntax.
#define HV_RT_ASAN 1
#endif
#endif
#if HV_RT_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Thread-local, so a sanitizer's or the fuzzer's own threads never count.
__thread int insideProcess = 0;
__thread int reporting = 0;  // a counted call that itself calls a wrapped one
int count = 0;
// Points at a string literal, so recording a name needs no copy and no allocation.
const char* first = nullptr;

// Returns at once on a thread outside process, so wrapped calls made elsewhere cost only this
// test. Only the first name since reset is kept: a malloc followed by a write gives count 2 and
// the name "malloc".
inline void note(const char* name) {
    if (!insideProcess || reporting) return;
    reporting = 1;
    // Relaxed order is enough because the count is a plain tally that publishes no other data.
    __atomic_add_fetch(&count, 1, __ATOMIC_RELAXED);
    if (!first) first = name;
    reporting = 0;
}

#if HV_RT_ASAN
// A malloc made by wrapped code is noted twice under AddressSanitizer, first by its wrapper and
// then here. One from an unwrapped library is noted only here, so this name tells the two apart.
void mallocHook(const volatile void*, size_t) { note("malloc (allocator hook)"); }
void freeHook(const volatile void*) { note("free (allocator hook)"); }
#endif

}  // namespace

namespace hv_test::rt {

void enterAudio() {
#if HV_RT_ASAN
    // The static installs the hooks on the first call only. It comes before the flag is set, so
    // whatever the installation itself calls is not counted.
    static bool hooked = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook) != 0;
    (void)hooked;
#endif
    // A flag, not a depth: one leaveAudio ends the section however many times it was entered.
    insideProcess = 1;
}
void leaveAudio() { insideProcess = 0; }
int violations() { return __atomic_load_n(&count, __ATOMIC_RELAXED); }
const char* firstViolation() { return first ? first : "none"; }
// Clears both values together, since note records a name only while first is null.
void reset() {
    __atomic_store_n(&count, 0, __ATOMIC_RELAXED);
    first = nullptr;
}

}  // namespace hv_test::rt

// ---------------------------------------------------------------- the wraps
//
// Each __wrap_X counts, then calls __real_X, which the linker binds to the
// real X.

#define HV_WRAP(ret, name, params, args)           \
    extern "C" ret __real_##name params;           \
    extern "C" ret __wrap_##name params {          \
        note(#name);                               \
        return __real_##name args;                 \
    }

// The allocator.
HV_WRAP(void*, malloc, (size_t n), (n))
HV_WRAP(void*, calloc, (size_t n, size_t size), (n, size))
HV_WRAP(void*, realloc, (void* p, size_t n), (p, n))
HV_WRAP(void, free, (void* p), (p))
HV_WRAP(void*, aligned_alloc, (size_t align, size_t n), (align, n))
HV_WRAP(int, posix_memalign, (void** p, size_t align, size_t n), (p, align, n))
HV_WRAP(void*, memalign, (size_t align, size_t n), (align, n))
HV_WRAP(void*, valloc, (size_t n), (n))
HV_WRAP(char*, strdup, (const char* s), (s))
HV_WRAP(char*, strndup, (const char* s, size_t n), (s, n))
HV_WRAP(void*, mmap, (void* a, size_t n, int prot, int flags, int fd, off_t off), (a, n, prot, flags, fd, off))
HV_WRAP(int, munmap, (void* a, size_t n), (a, n))
HV_WRAP(void*, sbrk, (intptr_t n), (n))

// Locks and waits.
HV_WRAP(int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
HV_WRAP(int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
HV_WRAP(int, pthread_mutex_timedlock, (pthread_mutex_t * m, const struct timespec* t), (m, t))
HV_WRAP(int, pthread_mutex_unlock, (pthread_mutex_t * m), (m))
HV_WRAP(int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
HV_WRAP(int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t), (c, m, t))
HV_WRAP(int, pthread_cond_signal, (pthread_cond_t * c), (c))
HV_WRAP(int, pthread_cond_broadcast, (pthread_cond_t * c), (c))
HV_WRAP(int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
HV_WRAP(int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
HV_WRAP(int, pthread_spin_lock, (pthread_spinlock_t * l), (l))
HV_WRAP(int, pthread_join, (pthread_t t, void** r), (t, r))
HV_WRAP(int, sem_wait, (sem_t * s), (s))
HV_WRAP(int, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))
HV_WRAP(int, sem_post, (sem_t * s), (s))

// Yielding and sleeping.
HV_WRAP(int, sched_yield, (void), ())
HV_WRAP(int, nanosleep, (const struct timespec* t, struct timespec* r), (t, r))
HV_WRAP(int, clock_nanosleep, (clockid_t c, int f, const struct timespec* t, struct timespec* r), (c, f, t, r))
HV_WRAP(int, usleep, (useconds_t u), (u))
HV_WRAP(unsigned, sleep, (unsigned s), (s))

// The system.
HV_WRAP(ssize_t, read, (int fd, void* b, size_t n), (fd, b, n))
HV_WRAP(ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n))
HV_WRAP(int, close, (int fd), (fd))
HV_WRAP(FILE*, fopen, (const char* p, const char* m), (p, m))
HV_WRAP(size_t, fwrite, (const void* b, size_t s, size_t n, FILE* f), (b, s, n, f))
HV_WRAP(size_t, fread, (void* b, size_t s, size_t n, FILE* f), (b, s, n, f))
HV_WRAP(int, puts, (const char* s), (s))
HV_WRAP(int, fflush, (FILE * f), (f))
HV_WRAP(int, clock_gettime, (clockid_t c, struct timespec* t), (c, t))
HV_WRAP(char*, realpath, (const char* p, char* r), (p, r))

extern "C" long __real_syscall(long number, ...);
// syscall's argument count depends on the call; like the C library's own
// syscall, the wrap passes on six (callers pass six here).
extern "C" long __wrap_syscall(long number, ...) {
    note("syscall");
    va_list args;
    va_start(args, number);
    long a[6];
    // Always reads six longs, so a caller must pass six after the number, padding with zeros of
    // type long.
    for (long& x : a) x = va_arg(args, long);
    va_end(args);
    return __real_syscall(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __wrap_open(const char* path, int flags, ...) {
    note("open");
    va_list args;
    va_start(args, flags);
    int mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, int) : 0;
    va_end(args);
    return __real_open(path, flags, mode);
}

extern "C" int __wrap_printf(const char* format, ...) {
    note("printf");
    va_list args;
    va_start(args, format);
    // A va_list cannot be passed on to a variadic function, so this goes to vprintf and needs no
    // __real_printf.
    int n = vprintf(format, args);
    va_end(args);
    return n;
}

extern "C" int __wrap_fprintf(FILE* f, const char* format, ...) {
    note("fprintf");
    va_list args;
    va_start(args, format);
    int n = vfprintf(f, format, args);
    va_end(args);
    return n;
}

// ---------------------------------------------------------------- self-test

namespace hv_test::rt {

namespace {
// Calls through volatile pointers, so the compiler cannot drop or merge them.
template <typename F>
F opaque(F f) {
    F volatile v = f;
    return v;
}
}  // namespace

void selfTest() {
    static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    const int before = violations();
    enterAudio();
    // With --wrap, the address of malloc taken here is that of __wrap_malloc, so calls through the
    // pointer are counted too.
    void* p = opaque(&malloc)(16);
    opaque(&free)(p);
    opaque(&pthread_mutex_lock)(&mutex);
    opaque(&pthread_mutex_unlock)(&mutex);
    opaque(&sched_yield)();
    struct timespec zero = {0, 0};
    opaque(&nanosleep)(&zero, nullptr);
    // Descriptor -1 makes the write fail without output; the wrapper counts the call before its
    // result is known.
    opaque(&write)(-1, "", 0);
    opaque(&syscall)((long)SYS_getpid, 0l, 0l, 0l, 0l, 0l, 0l);
    // Must come before the report below, whose fprintf would otherwise count as a violation.
    leaveAudio();
    // The difference leaves out calls counted earlier, which could otherwise hide a missed one.
    const int counted = violations() - before;
    // Eight calls; under AddressSanitizer its hooks see the pair of
    // allocator calls a second time.
    if (counted < 8) {
        fprintf(stderr, "real-time guard self-test: %d of 8 calls counted\n", counted);
        abort();
    }
    // Drops the deliberate calls, so the first real check starts from zero.
    reset();
}

}  // namespace hv_test::rt
