/*
 * Turns the raw bytes of a fuzz input into typed decisions, and gives the targets what they check
 * with: one shared plug-in factory, guarded buffers, bitwise comparison and run counters. The
 * typed readers draw on the same byte cursor, so the order of calls decides what an input means. A
 * broken check goes through fail, which ends the process, and failed GoogleTest assertions are
 * routed there too. Counters build up over the whole process and are written out only at a normal
 * exit.
 */
#include "fuzz_host.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HV_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, Clang through __has_feature.
#define HV_FUZZ_ASAN 1
#endif
#if HV_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

using namespace vst3;

#if HV_FUZZ_ASAN
// A stream that claims terabytes makes the plug-in ask for them and handle
// the refusal, as it would with the C library's allocator; AddressSanitizer
// would otherwise end the run there. ASAN_OPTIONS still overrides this.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

// The module's exported entries, linked in from its object files.
extern "C" bool ModuleEntry(void* sharedLibraryHandle);
extern "C" IPluginFactory* GetPluginFactory();

namespace hv_test {

// ------------------------------------------------------------- decisions

uint16_t FuzzInput::u16() { return (uint16_t)(byte() | (byte() << 8)); }
uint32_t FuzzInput::u32() { return (uint32_t)u16() | ((uint32_t)u16() << 16); }
uint64_t FuzzInput::u64() { return (uint64_t)u32() | ((uint64_t)u32() << 32); }

// Reads the fewest bytes that cover the span, then folds them in by remainder, so both ends can
// occur. For range(0, 4096) the span is 4097 and two bytes are read: a raw 5000 gives 903. A span
// of 0 returns the raw value, as a remainder by zero is undefined.
int64_t FuzzInput::range(int64_t lo, int64_t hi) {
    uint64_t span = (uint64_t)(hi - lo) + 1;
    uint64_t raw = span <= 0x100 ? byte() : span <= 0x10000 ? u16() : span <= 0x100000000ull ? u32() : u64();
    return span == 0 ? (int64_t)raw : lo + (int64_t)(raw % span);
}

float FuzzInput::rawFloat() {
    uint32_t bits = u32();
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

double FuzzInput::rawDouble() {
    uint64_t bits = u64();
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

// Of 256 kinds, 200 give 16-bit steps in [-1, 1), 40 pick an edge value and 16 give any bit
// pattern. Kind 200, for example, is 200 % 15 = 5, infinity.
float FuzzInput::sample() {
    static const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, NAN, INFINITY, -INFINITY, 1e-45f, -1e-45f,
                                    1.17549435e-38f, 3.4028235e38f, -3.4028235e38f, 1e30f, 0.5f, 1e-20f};
    uint8_t kind = byte();
    if (kind < 200) return (float)(int16_t)u16() * (1.0f / 32768.0f);
    if (kind < 240) return special[kind % (sizeof special / sizeof special[0])];
    return rawFloat();
}

double FuzzInput::normalized() {
    static const double special[] = {0.0, 1.0, 0.5, -0.0, -1.0, 2.0, 1e300, -1e300, NAN, INFINITY, -INFINITY,
                                     5e-324, 0.5663233347786729, 1.0000000000000002, 0.9999999999999999};
    uint8_t kind = byte();
    // Dividing by 2^32 - 1 rather than 2^32 lets exactly 1.0 occur.
    if (kind < 180) return u32() / 4294967295.0;
    if (kind < 240) return special[kind % (sizeof special / sizeof special[0])];
    return rawDouble();
}

double FuzzInput::sampleRate() {
    static const double common[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000,
                                    88200, 96000, 176400, 192000, 384000, 768000, 1000};
    uint8_t kind = byte();
    if (kind < 128) return common[kind % (sizeof common / sizeof common[0])];
    return 1000.0 + (u32() / 4294967295.0) * 767000.0;
}

// Gives fewer than n bytes when the input runs short, so callers must use the returned count, not
// n.
size_t FuzzInput::take(void* out, size_t n) {
    size_t k = n < left() ? n : left();
    if (k) memcpy(out, data_ + at_, k);
    at_ += k;
    return k;
}

// ------------------------------------------------------------- the module

IPluginFactory3* moduleFactory() {
    // The static local runs the module's entry once, before the factory is asked for; later calls
    // reuse the pointer.
    static IPluginFactory3* factory = [] {
        if (!ModuleEntry(nullptr)) fail("ModuleEntry failed");
        IPluginFactory3* f = GetPluginFactory();
        if (!f) fail("GetPluginFactory returned null");
        return f;
    }();
    return factory;
}

// ------------------------------------------------------------- checks

void fail(const char* what, ...) {
    va_list args;
    va_start(args, what);
    fprintf(stderr, "\nFUZZ CHECK FAILED: ");
    vfprintf(stderr, what, args);
    fprintf(stderr, "\n");
    va_end(args);
    // An abort counts as a crash for libFuzzer, which then keeps the input that caused it.
    abort();
}

namespace {
// Outside a test, a failed assertion of the test support would only be
// reported; here it ends the run.
struct FailTheRun : testing::EmptyTestEventListener {
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (result.failed())
            fail("%s:%d: %s", result.file_name() ? result.file_name() : "?", result.line_number(), result.summary());
    }
};
struct InstallFailTheRun {
    // The listener list takes ownership of the object, so nothing here deletes it.
    InstallFailTheRun() { testing::UnitTest::GetInstance()->listeners().Append(new FailTheRun); }
} installFailTheRun;
}  // namespace

namespace {
struct GuardPattern {
    uint8_t bytes[256];
    GuardPattern() { memset(bytes, 0xA5, sizeof bytes); }
};
const GuardPattern guardPattern;
}  // namespace

// Elements and guard share one allocation, with the guard directly behind the last element: 4096
// floats take 16384 bytes, then 256 of pattern. An overrun by one element therefore lands in the
// guard.
template <typename T>
GuardedBuffer<T>::GuardedBuffer(size_t count, T fill) : count_(count) {
    static_assert(sizeof guardPattern.bytes == guardBytes, "one pattern for every guard");
    data_ = (T*)malloc(count * sizeof(T) + guardBytes);
    if (!data_) fail("out of memory for a guarded buffer");
    for (size_t i = 0; i < count; i++) data_[i] = fill;
    memcpy((uint8_t*)(data_ + count), guardPattern.bytes, guardBytes);
#if HV_FUZZ_ASAN
    ASAN_POISON_MEMORY_REGION(data_ + count, guardBytes);
#endif
}

template <typename T>
GuardedBuffer<T>::~GuardedBuffer() {
#if HV_FUZZ_ASAN
    ASAN_UNPOISON_MEMORY_REGION(data_ + count_, guardBytes);
#endif
    free(data_);
}

template <typename T>
bool GuardedBuffer<T>::intact() const {
#if HV_FUZZ_ASAN
    // The comparison itself would be reported while the guard is poisoned, so the poison is lifted
    // for it and put back to catch later accesses.
    ASAN_UNPOISON_MEMORY_REGION(data_ + count_, guardBytes);
#endif
    const bool ok = memcmp(data_ + count_, guardPattern.bytes, guardBytes) == 0;
#if HV_FUZZ_ASAN
    ASAN_POISON_MEMORY_REGION(data_ + count_, guardBytes);
#endif
    return ok;
}

// The member bodies are visible only here, so a buffer of another element type needs its own line
// to link.
template class GuardedBuffer<float>;
template class GuardedBuffer<TChar>;
template class GuardedBuffer<BusInfo>;
template class GuardedBuffer<ParameterInfo>;
template class GuardedBuffer<PClassInfo>;
template class GuardedBuffer<PClassInfo2>;
template class GuardedBuffer<PClassInfoW>;

// NaN fails both comparisons and comes back unchanged, so callers must sort it out first.
// Infinities end at the limits.
double clampCutoff(double hz) {
    if (20.0 > hz) return 20.0;
    if (20000.0 < hz) return 20000.0;
    return hz;
}

namespace {
struct Tally {
    const char* name;
    unsigned long long count;
};
Tally tallies[32];
int tallyCount = 0;

void writeTallies() {
    const char* path = getenv("HV_FUZZ_STATS");
    if (!path || !*path) return;
    // Appending lets several runs collect their counts in one file.
    FILE* out = fopen(path, "a");
    if (!out) return;
    for (int i = 0; i < tallyCount; i++) fprintf(out, "%s %llu\n", tallies[i].name, tallies[i].count);
    fclose(out);
}
}  // namespace

void tally(const char* name) {
    for (int i = 0; i < tallyCount; i++) {
        // Equal literals may have different addresses, so the text is compared when the pointers
        // differ. The pointer is kept, so a name must live until exit.
        if (tallies[i].name == name || strcmp(tallies[i].name, name) == 0) {
            tallies[i].count++;
            return;
        }
    }
    if (tallyCount == 0) atexit(writeTallies);
    // Once 32 names are in use, a new one is dropped without notice.
    if (tallyCount < 32) tallies[tallyCount++] = {name, 1};
}

// Stricter than ==: 0.0 and -0.0 differ, while a NaN equals another with the same bits.
bool sameBits(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

}  // namespace hv_test
