// What the fuzz targets share: decisions drawn from the fuzzer's bytes, the
// module reached as a host reaches it (ModuleEntry, GetPluginFactory and the
// interface tables), and memory that traps any write past its end.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "non_copyable.h"
#include "vst3/vst3_abi.h"

namespace hv_test {

// Takes values from the front of the fuzzer's input; zeros once it runs out,
// so every input, however short, is a complete run.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t left() const { return size_ - at_; }
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool flag() { return byte() & 1; }
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    // An integer in [lo, hi].
    int64_t range(int64_t lo, int64_t hi);
    float rawFloat();
    double rawDouble();
    // A sample: mostly ordinary audio, sometimes one of the values that break
    // arithmetic (NaN, infinities, subnormals, the extremes).
    float sample();
    // A normalized value as a host sends it: mostly 0..1, sometimes outside,
    // sometimes any double at all.
    double normalized();
    // A sample rate in the range hosts use (1 kHz to 768 kHz).
    double sampleRate();
    // Takes up to n bytes; returns how many it took.
    size_t take(void* out, size_t n);

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The module entered once per process, and its factory: the objects the
// targets drive are the test support's Processor and Controller created
// through it.
vst3::IPluginFactory3* moduleFactory();

// Fails the run: prints the reason and aborts, so the fuzzer keeps the input.
// A failed GoogleTest assertion in the test support (a creation or a
// prepare step that did not succeed) fails the run the same way.
[[noreturn]] void fail(const char* what, ...);
#define FUZZ_CHECK(cond, ...)                     \
    do {                                          \
        if (!(cond)) ::hv_test::fail(__VA_ARGS__); \
    } while (0)

// count elements of T followed by a guard zone of 256 bytes that must stay
// untouched: poisoned for AddressSanitizer where it runs, and filled with a
// pattern that intact() checks everywhere else.
template <typename T>
class GuardedBuffer : NonCopyable {
public:
    static constexpr size_t guardBytes = 256;
    explicit GuardedBuffer(size_t count, T fill);
    ~GuardedBuffer();

    T* data() { return data_; }
    size_t size() const { return count_; }
    bool intact() const;

private:
    T* data_;
    size_t count_;
};

// The cutoff's plain value after the adjust and clamp that every stored value
// goes through: [20, 20000] Hz, NaN passed on.
double clampCutoff(double hz);

// Counts of what the checks saw, by name (a rejected state whose "nothing
// changed" held, a block whose output matched, ...). With HV_FUZZ_STATS set
// to a file, each process appends its counts there when it exits, one
// "name count" line each, for the fuzz stage to add up.
void tally(const char* name);

bool sameBits(float a, float b);
bool sameBits(double a, double b);

}  // namespace hv_test
