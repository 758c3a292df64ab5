// Speed of the signal path against its peers, in one binary, 48 kHz, noise
// input, flush-to-zero and denormals-are-zero on (as process runs).
//
// Workloads, at 32, 240 and 512 samples a block (each glide figure is
// divided by the settled figure of its own block size):
//   settledN  N-sample blocks, the cutoff on its target
//   glideN    N-sample blocks, a new target before every block, so every
//             sample glides (JUCE's 5 ms ramp is exactly one 240-sample block)
// Peers:
//   engine        engineProcess, the glide on the fastest path this CPU has
//   engine_sse2   the same with the four-lane glide forced (on an x86-64 CPU
//                 with AVX2; the same bits)
//   recursion     the lowpass's output equation alone with fixed coefficients:
//                 the floor for these exact bits
//   juce          JUCE's FirstOrderTPTFilter + SmoothedValue Multiplicative
//                 (only when built with Debian's JUCE modules)
//   textbook      y += a (x - y), a = 1 - exp(-2 pi fc / fs) with std::exp on
//                 every sample while the smoothed cutoff moves
//   conventional  a TPT one-pole with std::tan and a division per moving sample
// Calibration: a chain of dependent integer adds (one cycle each) turns ns
// into cycles; chains of dependent float adds and multiplies measure their
// latencies, and from them the floor of the output recursion (three
// subtractions and two multiplications on its chain per sample).
//
// engine_bench_shifted is this benchmark over a second build of the signal
// path whose functions all start 32 bytes further into their 64-byte lines:
// what the two binaries disagree on is code placement, not the code.
//
// Before timing, every peer must be the same filter: -3 dB at its cutoff.
// Repetitions are interleaved at random; min and median are reported.
// Run pinned to one core, e.g.  taskset -c 3 build/default/bench/engine_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "bench_figures.h"
#include "engine.h"
#include "float_mode.h"
#include "peers.h"
#include "signal_helpers.h"

namespace {

constexpr float sampleRate = 48000.0f;
constexpr float twoPi = 6.28318531f;

// ------------------------------------------------------------------ peers

class EnginePeer : public BenchPeer {
public:
    explicit EnginePeer(float cutoffHz) : engine_(hv_test::readyEngine(sampleRate, cutoffHz)) {}
    void setTarget(float cutoffHz) override { engineSetParameter(&engine_, engineParamCutoff, cutoffHz); }
    void process(const float* x, float* y, int n) override { engineProcess(&engine_, &x, &y, n); }
    bool gliding() const override { return !hv_lp1_is_settled(&engine_.lpCoeffs); }

private:
    effectEngine engine_;
};

// The engine with the four-lane glide forced while it lives (benchmarks run
// one at a time).
class EngineSse2Peer final : public EnginePeer {
public:
    explicit EngineSse2Peer(float cutoffHz) : EnginePeer(cutoffHz) { hv_lp1_force_glide_path(hv_lp1_glide_sse2); }
    ~EngineSse2Peer() override { hv_lp1_force_glide_path(hv_lp1_glide_fastest); }
};

// Whether the fastest glide path is another than the four-lane one.
bool wideGlideOnThisCpu() {
    const bool wide = hv_lp1_force_glide_path(hv_lp1_glide_avx2);
    hv_lp1_force_glide_path(hv_lp1_glide_fastest);
    return wide;
}

// The filter's output equation alone over a block, the records copied to
// locals so they stay in registers.
__attribute__((noinline)) void outputEquation(const hv_lp1_coeffs* coeffsIn, hv_lp1_state* stateInOut,
                                              const float* x, float* y, int n) {
    const hv_lp1_coeffs coeffs = *coeffsIn;
    hv_lp1_state state = *stateInOut;
    for (int i = 0; i < n; ++i) y[i] = hv_lp1_process1(&coeffs, &state, x[i]);
    *stateInOut = state;
}

// Fixed coefficients: a target is ignored.
class RecursionPeer final : public BenchPeer {
public:
    explicit RecursionPeer(float cutoffHz) : engine_(hv_test::readyEngine(sampleRate, cutoffHz)) {}
    void setTarget(float) override {}
    void process(const float* x, float* y, int n) override {
        outputEquation(&engine_.lpCoeffs, &engine_.lpState, x, y, n);
    }
    bool gliding() const override { return false; }

private:
    effectEngine engine_;
};

// A one-pole with the engine's 5 ms smoother and 0.1 % snap, recomputing its
// gain on every sample the cutoff moves. Form supplies gainFor(cutoff) and
// the filter step.
template <typename Form>
class SmoothedOnePole final : public BenchPeer {
public:
    explicit SmoothedOnePole(float cutoffHz) : cutoff_(cutoffHz), target_(cutoffHz), gain_(Form::gainFor(cutoffHz)) {}
    void setTarget(float cutoffHz) override { target_ = cutoffHz; }
    void process(const float* x, float* y, int n) override {
        // Locals, so that the output's stores cannot alias the recursion.
        float cutoff = cutoff_, gain = gain_, memory = memory_;
        const float target = target_;
        for (int i = 0; i < n; ++i) {
            if (cutoff != target) {
                cutoff = target + (cutoff - target) * smoothing_;
                if (std::fabs(cutoff - target) <= 0.001f * target) cutoff = target;
                gain = Form::gainFor(cutoff);
            }
            y[i] = Form::step(x[i], gain, memory);
        }
        cutoff_ = cutoff, gain_ = gain, memory_ = memory;
    }
    bool gliding() const override { return cutoff_ != target_; }

private:
    float cutoff_, target_, gain_;
    float memory_ = 0.0f;
    const float smoothing_ = std::exp(-1.0f / (0.005f * sampleRate));
};

// The one-pole of the textbooks: y += a (x - y), a = 1 - exp(-2 pi fc / fs).
struct TextbookForm {
    static float gainFor(float cutoff) { return 1.0f - std::exp(-twoPi * cutoff / sampleRate); }
    static float step(float x, float gain, float& memory) {
        memory += gain * (x - memory);
        return memory;
    }
};

// A topology-preserving one-pole as commonly written: std::tan and a division
// on every sample the cutoff moves.
struct ConventionalForm {
    static float gainFor(float cutoff) {
        const float g = std::tan(3.14159265f * cutoff / sampleRate);
        return g / (1.0f + g);
    }
    static float step(float x, float gain, float& memory) {
        const float v = (x - memory) * gain;
        const float out = v + memory;
        memory = out + v;
        return out;
    }
};

template <typename Peer>
std::unique_ptr<BenchPeer> makePeer(float cutoffHz) {
    return std::make_unique<Peer>(cutoffHz);
}

using PeerMaker = std::function<std::unique_ptr<BenchPeer>(float)>;

const std::vector<std::pair<std::string, PeerMaker>>& peers() {
    static const std::vector<std::pair<std::string, PeerMaker>> list = [] {
        std::vector<std::pair<std::string, PeerMaker>> l = {
            {"engine", [](float c) { return makePeer<EnginePeer>(c); }},
            {"engine_sse2", [](float c) { return makePeer<EngineSse2Peer>(c); }},
            {"recursion", [](float c) { return makePeer<RecursionPeer>(c); }},
            {"textbook", [](float c) { return makePeer<SmoothedOnePole<TextbookForm>>(c); }},
            {"conventional", [](float c) { return makePeer<SmoothedOnePole<ConventionalForm>>(c); }},
        };
        if (!wideGlideOnThisCpu()) l.erase(l.begin() + 1);
        if (makeJucePeer(sampleRate, 1000.0f)) {
            l.push_back({"juce", [](float c) { return makeJucePeer(sampleRate, c); }});
        }
        return l;
    }();
    return list;
}

// ------------------------------------------------------- same filter check

// Gain in dB of a settled peer for a sine at its cutoff, from the RMS over
// whole periods after the transient has died away.
double gainAtCutoffDb(const PeerMaker& make, float cutoffHz) {
    std::unique_ptr<BenchPeer> peer = make(cutoffHz);
    const int n = 96000, tail = 48000;
    std::vector<float> x((size_t)n), y((size_t)n);
    for (int i = 0; i < n; ++i) x[(size_t)i] = (float)std::sin(2.0 * M_PI * cutoffHz * i / sampleRate);
    for (int at = 0; at < n; at += 240) peer->process(x.data() + at, y.data() + at, 240);
    double in = 0.0, out = 0.0;
    for (int i = n - tail; i < n; ++i) {
        in += (double)x[(size_t)i] * x[(size_t)i];
        out += (double)y[(size_t)i] * y[(size_t)i];
    }
    return 10.0 * std::log10(out / in);
}

// The bare recursion must be the engine's own settled arithmetic: the same
// output bits from the same records.
bool recursionMatchesEngine() {
    effectEngine engine = hv_test::readyEngine(sampleRate, 1000.0f);
    const effectEngine fixed = engine;
    const std::vector<float> in = hv_test::Noise(1).block(512);
    std::vector<float> a(512), b(512);
    const float* x = in.data();
    float* y = a.data();
    engineProcess(&engine, &x, &y, 512);
    hv_lp1_state s = fixed.lpState;
    outputEquation(&fixed.lpCoeffs, &s, in.data(), b.data(), 512);
    return std::memcmp(a.data(), b.data(), sizeof(float) * 512) == 0;
}

bool everyPeerIsTheSameFilter() {
    bool same = recursionMatchesEngine();
    if (!same) std::printf("the bare recursion does not reproduce the engine's output\n");
    std::printf("gain at the cutoff, dB (settled, 48 kHz):\n");
    for (const auto& [name, make] : peers()) {
        std::printf("  %-13s", name.c_str());
        for (float cutoff : {1000.0f, 5000.0f}) {
            const double db = gainAtCutoffDb(make, cutoff);
            std::printf("  %5.0f Hz %7.3f", (double)cutoff, db);
            // The textbook one-pole's -3 dB point drifts above a few kHz.
            if (cutoff == 1000.0f && std::fabs(db + 3.0103) > 0.1) same = false;
        }
        std::printf("\n");
    }
    return same;
}

// -------------------------------------------------------------- workloads

struct Workload {
    const char* name;
    int blockSize;
    bool glide;
};

const Workload workloads[] = {{"settled32", 32, false},   {"glide32", 32, true},   {"settled240", 240, false},
                              {"glide240", 240, true},    {"settled512", 512, false}, {"glide512", 512, true}};

void runWorkload(benchmark::State& state, const Workload& w, const PeerMaker& make) {
    std::unique_ptr<BenchPeer> peer = make(1000.0f);
    // Noise input: a silent input would let the memory decay into subnormals.
    const std::vector<float> in = hv_test::Noise(1).block((size_t)w.blockSize);
    std::vector<float> out((size_t)w.blockSize);
    // A glide between these lasts about 1500 samples: it never settles.
    const float targets[2] = {700.0f, 2000.0f};
    unsigned block = 0;
    for (auto _ : state) {
        if (w.glide) peer->setTarget(targets[block++ & 1u]);
        peer->process(in.data(), out.data(), w.blockSize);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (w.glide && !peer->gliding()) state.SkipWithError("the glide settled");
    state.SetItemsProcessed(state.iterations() * w.blockSize);
}

// A chain of dependent integer adds; the empty asm keeps each add.
void addChain(benchmark::State& state) {
    uint64_t v = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            v += 1;
            __asm__ volatile("" : "+r"(v));
            v += 1;
            __asm__ volatile("" : "+r"(v));
            v += 1;
            __asm__ volatile("" : "+r"(v));
            v += 1;
            __asm__ volatile("" : "+r"(v));
        }
    }
    benchmark::DoNotOptimize(v);
    state.SetItemsProcessed(state.iterations() * 4096);
}

// A float kept in a vector register by an empty asm.
#if defined(__aarch64__)
#define HV_FLOAT_REGISTER(v) "+w"(v)
#else
#define HV_FLOAT_REGISTER(v) "+x"(v)
#endif

// Chains of dependent float additions and multiplications (by 2 and by 0.5,
// so the value stays put): their latencies, measured.
void floatAddChain(benchmark::State& state) {
    float v = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            v = v + 1.0f;
            __asm__ volatile("" : HV_FLOAT_REGISTER(v));
            v = v - 1.0f;
            __asm__ volatile("" : HV_FLOAT_REGISTER(v));
            v = v + 1.0f;
            __asm__ volatile("" : HV_FLOAT_REGISTER(v));
            v = v - 1.0f;
            __asm__ volatile("" : HV_FLOAT_REGISTER(v));
        }
    }
    benchmark::DoNotOptimize(v);
    state.SetItemsProcessed(state.iterations() * 4096);
}

void floatMulChain(benchmark::State& state) {
    float v = 1.0f;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            v = v * 2.0f;
            __asm__ volatile("" : HV_FLOAT_REGISTER(v));
            v = v * 0.5f;
            __asm__ volatile("" : HV_FLOAT_REGISTER(v));
            v = v * 2.0f;
            __asm__ volatile("" : HV_FLOAT_REGISTER(v));
            v = v * 0.5f;
            __asm__ volatile("" : HV_FLOAT_REGISTER(v));
        }
    }
    benchmark::DoNotOptimize(v);
    state.SetItemsProcessed(state.iterations() * 4096);
}

void printFigures(FigureReporter& r) {
    auto& t = r.nsPerItem;
    if (!t.count("cycle")) return;
    std::printf("\nper sample, min / median (48 kHz; one cycle = %.4f / %.4f ns, from the add chain)\n",
                t["cycle"]["min"], t["cycle"]["median"]);
    std::printf("  %-24s %8s %8s %8s %8s\n", "", "ns min", "ns med", "cyc min", "cyc med");
    for (const Workload& w : workloads) {
        for (const auto& peer : peers()) {
            const std::string name = std::string(w.name) + "/" + peer.first;
            if (!t.count(name)) continue;
            std::printf("  %-24s %8.3f %8.3f %8.2f %8.2f\n", name.c_str(), t[name]["min"], t[name]["median"],
                        t[name]["min"] / t["cycle"]["min"], t[name]["median"] / t["cycle"]["median"]);
        }
    }
    auto ratio = [&](const std::string& a, const std::string& b, const char* goal) {
        if (!t.count(a) || !t.count(b)) return;
        std::printf("  %-44s %6.2f %6.2f   %s\n", (a + " / " + b).c_str(), t[a]["min"] / t[b]["min"],
                    t[a]["median"] / t[b]["median"], goal);
    };
    if (t.count("float_add") && t.count("float_mul")) {
        std::printf("latency, min / median: float add %.3f / %.3f ns = %.2f / %.2f cycles, float multiply %.3f / "
                    "%.3f ns = %.2f / %.2f cycles\n",
                    t["float_add"]["min"], t["float_add"]["median"], t["float_add"]["min"] / t["cycle"]["min"],
                    t["float_add"]["median"] / t["cycle"]["median"], t["float_mul"]["min"], t["float_mul"]["median"],
                    t["float_mul"]["min"] / t["cycle"]["min"], t["float_mul"]["median"] / t["cycle"]["median"]);
        // The recursion's chain per sample: sub, mul, sub, mul, sub.
        const double floorMin = 3.0 * t["float_add"]["min"] + 2.0 * t["float_mul"]["min"];
        const double floorMedian = 3.0 * t["float_add"]["median"] + 2.0 * t["float_mul"]["median"];
        std::printf("the output chain's floor (3 add + 2 multiply latencies): %.3f / %.3f ns a sample\n", floorMin,
                    floorMedian);
        for (const Workload& w : workloads) {
            const std::string name = std::string(w.name) + "/engine";
            if (!t.count(name)) continue;
            std::printf("  %-24s / floor %6.2f %6.2f\n", name.c_str(), t[name]["min"] / floorMin,
                        t[name]["median"] / floorMedian);
        }
    }
    std::printf("ratios (min, median):\n");
    for (const char* n : {"32", "240", "512"}) {
        ratio(std::string("settled") + n + "/engine", std::string("settled") + n + "/recursion", "goal <= 1.05");
    }
    for (const char* engine : {"engine", "engine_sse2"}) {
        for (const char* n : {"32", "240", "512"}) {
            const char* goal = std::strcmp(n, "32") == 0 ? "goal <= 1.30" : std::strcmp(n, "512") == 0 ? "goal <= 1.10" : "";
            ratio(std::string("glide") + n + "/" + engine, std::string("settled") + n + "/" + engine, goal);
        }
    }
    for (const char* peer : {"juce", "textbook", "conventional"}) {
        for (const Workload& w : workloads) {
            // JUCE's 5 ms ramp is one 240-sample block: in glide512 it is settled
            // for the block's last 272 samples while the engine still glides, so
            // only glide240 compares gliding with gliding.
            const bool juce = std::strcmp(peer, "juce") == 0;
            const char* goal = !w.glide ? ""
                               : juce   ? (std::strcmp(w.name, "glide240") == 0  ? "goal <= 0.625"
                                           : std::strcmp(w.name, "glide32") == 0 ? ""
                                                                                 : "(JUCE settled after 240 samples)")
                               : std::strcmp(peer, "textbook") == 0 ? "goal <= 1"
                                                                    : "";
            ratio(std::string(w.name) + "/engine", std::string(w.name) + "/" + peer, goal);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // As the processor runs: subnormal numbers flushed.
    hv_test::writeFloatMode(hv_test::readFloatMode() | hv_test::flushSubnormals);
    if (!everyPeerIsTheSameFilter()) {
        std::fprintf(stderr, "the peers are not the same filter: no figures\n");
        return 1;
    }
    for (const Workload& w : workloads) {
        for (const auto& [peer, make] : peers()) {
            if (peer == "recursion" && w.glide) continue;
            benchmark::RegisterBenchmark((std::string(w.name) + "/" + peer).c_str(),
                                         [&w, make = make](benchmark::State& s) { runWorkload(s, w, make); })
                ->ComputeStatistics("min", benchMinimum);
        }
    }
    benchmark::RegisterBenchmark("cycle", addChain)->ComputeStatistics("min", benchMinimum);
    benchmark::RegisterBenchmark("float_add", floatAddChain)->ComputeStatistics("min", benchMinimum);
    benchmark::RegisterBenchmark("float_mul", floatMulChain)->ComputeStatistics("min", benchMinimum);
    FigureReporter reporter;
    reporter.itemsPerIteration["cycle"] = 4096;
    reporter.itemsPerIteration["float_add"] = 4096;
    reporter.itemsPerIteration["float_mul"] = 4096;
    for (const Workload& w : workloads) {
        for (const auto& peer : peers()) {
            reporter.itemsPerIteration[std::string(w.name) + "/" + peer.first] = w.blockSize;
        }
    }

    if (!benchRun(argc, argv, reporter)) return 1;
    printFigures(reporter);
    return 0;
}
