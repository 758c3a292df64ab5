// process() through the loaded module against engineProcess alone, on the
// same blocks of 1, 32 and 512 samples. The difference is what the processor
// adds per call: the FTZ/DAZ switch, the two parameter passes with their spin
// flag tries, and the channel gathering. Goal: at most 1.3 x at 32 samples.
//
// Run: build/<dir>/bench/hv_process_bench  (HV_BUNDLE selects another bundle)
#include <benchmark/benchmark.h>

#include <vector>

#include "host_doubles.h"
#include "plugin/engine.h"

using namespace vst3;
using namespace hv_test;

namespace {

std::vector<float> noise(int n) {
    std::vector<float> s((size_t)n);
    uint32_t x = 1;
    for (float& v : s) {
        x = x * 1664525u + 1013904223u;
        v = (float)((int32_t)x >> 8) / 8388608.0f;
    }
    return s;
}

// The engine alone; with automation, one new cutoff before every block, as
// the processor's first pass hands it over.
void engineOnly(benchmark::State& state, bool automation) {
    const int n = (int)state.range(0);
    effectEngine engine;
    engineInit(&engine);
    engineSetSampleRate(&engine, 48000.0f);
    engineReset(&engine);
    std::vector<float> in = noise(n), out((size_t)n);
    const float* inputs[1] = {in.data()};
    float* outputs[1] = {out.data()};
    const float cutoffs[2] = {storedCutoff(0.4), storedCutoff(0.6)};
    int k = 0;
    for (auto _ : state) {
        if (automation) engineSetParameter(&engine, engineParamCutoff, cutoffs[k++ & 1]);
        engineProcess(&engine, inputs, outputs, n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void processorProcess(benchmark::State& state, bool automation) {
    const int n = (int)state.range(0);
    Processor p;
    if (!p.audio) {
        state.SkipWithError("the bundle could not be loaded");
        return;
    }
    p.prepare();
    MonoBlock block(n);
    std::vector<float> in = noise(n);
    std::copy(in.begin(), in.end(), block.in.begin());
    ParamChanges changes[2];
    changes[0].add({{0, 0.4}});
    changes[1].add({{0, 0.6}});
    int k = 0;
    for (auto _ : state) {
        p.process(block.prepare(automation ? &changes[k++ & 1] : nullptr));
        benchmark::DoNotOptimize(block.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Engine(benchmark::State& state) { engineOnly(state, false); }
void BM_Process(benchmark::State& state) { processorProcess(state, false); }
void BM_EngineAutomated(benchmark::State& state) { engineOnly(state, true); }
void BM_ProcessAutomated(benchmark::State& state) { processorProcess(state, true); }

}  // namespace

BENCHMARK(BM_Engine)->Arg(1)->Arg(32)->Arg(512);
BENCHMARK(BM_Process)->Arg(1)->Arg(32)->Arg(512);
BENCHMARK(BM_EngineAutomated)->Arg(1)->Arg(32)->Arg(512);
BENCHMARK(BM_ProcessAutomated)->Arg(1)->Arg(32)->Arg(512);

BENCHMARK_MAIN();
