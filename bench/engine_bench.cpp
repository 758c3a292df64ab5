// Speed of the signal path in ns per sample, on 512-sample blocks:
//   settled      engineProcess with the cutoff on its target
//   gliding      engineProcess with a new target every block, so the
//                coefficients are recomputed on every sample
//   recursion    the lowpass output equation alone with fixed coefficients:
//                the floor for these exact bits
//   conventional a one-pole lowpass as commonly written: the cutoff smoothed
//                per sample, std::tan and divisions on every sample it moves
// After the runs it prints the ratios settled/recursion, gliding/settled and
// conventional/gliding.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine.h"
#include "signal_helpers.h"

namespace {

constexpr int blockSize = 512;
constexpr float sampleRate = 48000.0f;

// Noise input: a silent input would let the memory decay into subnormals.
std::vector<float> noiseBlock() {
    return hvtest::Noise(1).block(blockSize);
}

effectEngine readyEngine(float cutoff) {
    return hvtest::readyEngine(sampleRate, cutoff);
}

void settled(benchmark::State& state) {
    effectEngine engine = readyEngine(1000.0f);
    const std::vector<float> in = noiseBlock();
    std::vector<float> out(blockSize);
    const float* x = in.data();
    float* y = out.data();
    for (auto _ : state) {
        engineProcess(&engine, &x, &y, blockSize);
        benchmark::DoNotOptimize(y[blockSize - 1]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void gliding(benchmark::State& state) {
    effectEngine engine = readyEngine(1000.0f);
    const std::vector<float> in = noiseBlock();
    std::vector<float> out(blockSize);
    const float* x = in.data();
    float* y = out.data();
    // A glide between these lasts about 1500 samples: it never settles.
    const float targets[2] = {700.0f, 2000.0f};
    unsigned block = 0;
    for (auto _ : state) {
        engineSetParameter(&engine, engineParamCutoff, targets[block++ & 1u]);
        engineProcess(&engine, &x, &y, blockSize);
        benchmark::DoNotOptimize(y[blockSize - 1]);
        benchmark::ClobberMemory();
    }
    if (engine.lpCoeffs.smoothed_cutoff == engine.lpCoeffs.cutoff) state.SkipWithError("the glide settled");
    state.SetItemsProcessed(state.iterations() * blockSize);
}

// The filter's output equation alone over a block, written as the engine's
// settled loop is: the records copied to locals so they stay in registers.
__attribute__((noinline)) void outputEquation(const hv_lp1_coeffs* coeffsIn, hv_lp1_state* stateInOut,
                                              const float* x, float* y, int n) {
    const hv_lp1_coeffs coeffs = *coeffsIn;
    hv_lp1_state state = *stateInOut;
    for (int i = 0; i < n; ++i) y[i] = hv_lp1_process1(&coeffs, &state, x[i]);
    *stateInOut = state;
}

void recursion(benchmark::State& state) {
    effectEngine engine = readyEngine(1000.0f);
    const std::vector<float> in = noiseBlock();
    std::vector<float> out(blockSize);
    for (auto _ : state) {
        outputEquation(&engine.lpCoeffs, &engine.lpState, in.data(), out.data(), blockSize);
        benchmark::DoNotOptimize(out[blockSize - 1]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

// A typical one-pole lowpass with a smoothed cutoff (topology-preserving
// form), recomputing its gain with std::tan and a division per sample while
// the cutoff moves.
struct ConventionalLowpass {
    float cutoff = 1000.0f;
    float target = 1000.0f;
    float smoothing = std::exp(-1.0f / (0.005f * sampleRate));
    float gain = 0.0f;
    float memory = 0.0f;

    void updateGain() {
        const float g = std::tan(3.14159265f * cutoff / sampleRate);
        gain = g / (1.0f + g);
    }
    void process(const float* x, float* y, int n) {
        for (int i = 0; i < n; ++i) {
            if (cutoff != target) {
                cutoff = target + (cutoff - target) * smoothing;
                if (std::fabs(cutoff - target) <= 0.001f * target) cutoff = target;
                updateGain();
            }
            const float v = (x[i] - memory) * gain;
            const float out = v + memory;
            memory = out + v;
            y[i] = out;
        }
    }
};

void conventional(benchmark::State& state) {
    ConventionalLowpass lp;
    lp.updateGain();
    const std::vector<float> in = noiseBlock();
    std::vector<float> out(blockSize);
    const float targets[2] = {700.0f, 2000.0f};
    unsigned block = 0;
    for (auto _ : state) {
        lp.target = targets[block++ & 1u];
        lp.process(in.data(), out.data(), blockSize);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (lp.cutoff == lp.target) state.SkipWithError("the glide settled");
    state.SetItemsProcessed(state.iterations() * blockSize);
}

BENCHMARK(settled);
BENCHMARK(gliding);
BENCHMARK(recursion);
BENCHMARK(conventional);

// The console output, plus ns per sample of every benchmark kept for the
// ratios: the median of the repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nsPerSample;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single) continue;
            const double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            nsPerSample[run.run_name.function_name] = ns / blockSize;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The block and the records must be the same bits as the processor sees:
// check once that the bare recursion reproduces the settled engine's output.
bool recursionMatchesEngine() {
    effectEngine engine = readyEngine(1000.0f);
    const effectEngine fixed = engine;
    const std::vector<float> in = noiseBlock();
    std::vector<float> a(blockSize), b(blockSize);
    const float* x = in.data();
    float* y = a.data();
    engineProcess(&engine, &x, &y, blockSize);
    hv_lp1_state s = fixed.lpState;
    outputEquation(&fixed.lpCoeffs, &s, in.data(), b.data(), blockSize);
    return std::memcmp(a.data(), b.data(), sizeof(float) * blockSize) == 0;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__SSE__)
    // As the processor runs: flush-to-zero and denormals-are-zero.
    _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
    if (!recursionMatchesEngine()) {
        std::fprintf(stderr, "the bare recursion does not reproduce the engine's output\n");
        return 1;
    }
    // Five repetitions by default, reported as median, mean and spread.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    if (argc == 1) {
        args.push_back(repetitions);
        args.push_back(aggregatesOnly);
    }
    argc = (int)args.size();
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& t = reporter.nsPerSample;
    std::printf("\nns per sample, median (512-sample blocks, %.0f Hz):\n", (double)sampleRate);
    for (const char* name : {"settled", "gliding", "recursion", "conventional"}) {
        if (t.count(name)) std::printf("  %-13s %7.3f\n", name, t[name]);
    }
    auto ratio = [&](const char* label, const char* a, const char* b, double goal, bool atMost) {
        if (!t.count(a) || !t.count(b)) return;
        const double r = t[a] / t[b];
        const bool met = atMost ? r <= goal : r >= goal;
        std::printf("  %-32s %6.2f  (goal %s %.2f: %s)\n", label, r, atMost ? "<=" : ">=", goal, met ? "met" : "missed");
    };
    std::printf("ratios:\n");
    ratio("settled / recursion (a/c)", "settled", "recursion", 1.15, true);
    ratio("gliding / settled (b/a)", "gliding", "settled", 3.0, true);
    ratio("conventional / gliding (d/b)", "conventional", "gliding", 3.0, false);
    return 0;
}
