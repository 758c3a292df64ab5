#include "alloc_counter.h"

#include <errno.h>
#include <stddef.h>

// glibc's allocator under its internal names: forwarding to them needs no
// symbol lookup, which could itself allocate.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void __libc_free(void* ptr);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

// Thread-local in the executable: static TLS, no allocation to reach it.
__thread bool armed = false;
__thread long counted = 0;

inline void note() {
    if (armed) counted++;
}

}  // namespace

namespace hv_test::alloc_counter {

void arm() {
    counted = 0;
    armed = true;
}

long disarm() {
    armed = false;
    return counted;
}

}  // namespace hv_test::alloc_counter

extern "C" {

void* malloc(size_t size) {
    note();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    note();
    return __libc_calloc(count, size);
}

void* realloc(void* ptr, size_t size) {
    note();
    return __libc_realloc(ptr, size);
}

void free(void* ptr) {
    note();
    __libc_free(ptr);
}

void* memalign(size_t alignment, size_t size) {
    note();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    note();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"
