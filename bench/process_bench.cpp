// process() through the loaded module against engineProcess alone, on the
// same blocks of 1, 32 and 512 samples, settled and with a new cutoff before
// every block; beside them the LV2 module's run on the same blocks (a new
// control value before every block when automated) and the CLAP module's
// process (a value event at sample 0 when automated), and a CLAP block of
// 512 samples with 8 value events against the engine on its 9 pieces; and
// the stereo plug-in's block against the mono one's at 32 and 512 samples,
// settled and gliding (a new cutoff before every block), for the engine, the
// LV2 run and the CLAP process. The difference is what the processor adds per call: the float
// mode switch, the two parameter passes with their spin flag, the channel
// gathering. Beside them, the protocol's own costs, each measured alone: one
// atomic byte exchange (each pass takes and releases the flag: four per
// call) and one MXCSR write (one on entry, one on exit); and one MXCSR read,
// of which the switch needs two.
//
// Run pinned to one core, e.g.  taskset -c 3 build/default/bench/hv_process_bench
// (the stereo figures alone: --benchmark_filter='(engine|lv2run|clap)(_stereo)?(_automated)?/(32|512)$')
// (HV_BUNDLE selects another bundle). Repetitions are interleaved at random.
// A launch's figures hold for that launch's memory layout: the same modules
// have given a gliding CLAP block of 32 samples 261 ns in one launch and
// 303 ns in the next (settled 168 and 221), the layout moved by nothing but
// the length of a module's path in the environment. Compare the minimum of
// several launches, each build's launches interleaved with the other's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "float_mode.h"
#include "host_doubles.h"
#include "plugin/engine.h"
#if defined(HV_HAVE_LV2)
#include "lv2_host.h"
#endif
#if defined(HV_HAVE_CLAP)
#include "clap_host.h"
#endif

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
// the processor's first pass hands it over. Stereo: both channels of the
// stereo plug-in, the right one's signal of its own.
void engineOnly(benchmark::State& state, int n, bool automation, bool stereo = false) {
    effectEngine engine;
    engineInit(&engine);
    engineSetSampleRate(&engine, 48000.0f);
    engineReset(&engine);
    std::vector<float> in = noise(n), out((size_t)n), inRight(in.rbegin(), in.rend()), outRight((size_t)n);
    const float* inputs[2] = {in.data(), inRight.data()};
    float* outputs[2] = {out.data(), outRight.data()};
    const float cutoffs[2] = {storedCutoff(0.4), storedCutoff(0.6)};
    int k = 0;
    for (auto _ : state) {
        if (automation) engineSetParameter(&engine, engineParamCutoff, cutoffs[k++ & 1]);
        if (stereo) engineProcessStereo(&engine, inputs, outputs, n);
        else engineProcess(&engine, inputs, outputs, n);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(outRight.data());
        benchmark::ClobberMemory();
    }
}

// With hostFlushes the host's thread runs with flush-to-zero and
// denormals-are-zero on already, as many hosts' audio threads do.
void processorProcess(benchmark::State& state, int n, bool automation, bool hostFlushes = false) {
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
    // The host's own work stays out of the loop but for handing over the
    // parameter changes.
    ProcessData* data = block.prepare(nullptr);
    const FloatMode hostMode = readFloatMode();
    if (hostFlushes) writeFloatMode(hostMode | flushSubnormals);
    int k = 0;
    for (auto _ : state) {
        data->inputParameterChanges = automation ? &changes[k++ & 1] : nullptr;
        p.process(data);
        benchmark::DoNotOptimize(block.out.data());
        benchmark::ClobberMemory();
    }
    writeFloatMode(hostMode);
}

#if defined(HV_HAVE_LV2)
// The LV2 module's run: the control read at the block's start, the float
// mode switch, the engine.
void lv2Run(benchmark::State& state, int n, bool automation, bool stereo = false) {
    Lv2Instance instance(48000.0, stereo ? lv2StereoDescriptor() : lv2Descriptor());
    if (!instance.handle) {
        state.SkipWithError("the LV2 module could not be loaded");
        return;
    }
    std::vector<float> in = noise(n), out((size_t)n), inRight(in.rbegin(), in.rend()), outRight((size_t)n);
    instance.connect(lv2Cutoff, &instance.cutoff);
    instance.connect(lv2In, in.data());
    instance.connect(lv2Out, out.data());
    if (stereo) {
        instance.connect(lv2InRight, inRight.data());
        instance.connect(lv2OutRight, outRight.data());
    }
    instance.activate();
    const float cutoffs[2] = {storedCutoff(0.4), storedCutoff(0.6)};
    instance.cutoff = cutoffs[0];
    int k = 0;
    for (auto _ : state) {
        if (automation) instance.cutoff = cutoffs[k++ & 1];
        instance.runRaw((uint32_t)n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
#endif

#if defined(HV_HAVE_CLAP)
// The CLAP module's process: the spin flag tried once, the float mode
// switch, the events read and the block filtered between them. `events`
// value events spread over the block, or with automation one at sample 0.
void clapRun(benchmark::State& state, int n, bool automation, int events = 0, bool stereo = false) {
    const clap_plugin_factory_t* factory = clapFactory();
    ClapHost host;
    const clap_plugin_t* plugin =
        factory ? factory->create_plugin(factory, &host.host, stereo ? clapStereoId : clapId) : nullptr;
    if (!plugin || !plugin->init(plugin) || !plugin->activate(plugin, 48000.0, 1, 4096) ||
        !plugin->start_processing(plugin)) {
        state.SkipWithError("the CLAP module could not be loaded");
        return;
    }
    std::vector<float> in = noise(n), out((size_t)n), inRight(in.rbegin(), in.rend()), outRight((size_t)n);
    float* inChannels[2] = {in.data(), inRight.data()};
    float* outChannels[2] = {out.data(), outRight.data()};
    const uint32_t channels = stereo ? 2 : 1;
    clap_audio_buffer_t inPort{inChannels, nullptr, channels, 0, 0}, outPort{outChannels, nullptr, channels, 0, 0};
    const float cutoffs[2] = {storedCutoff(0.4), storedCutoff(0.6)};
    EventList lists[2];
    for (int k = 0; k < 2; k++) {
        if (automation) lists[k].value(0, cutoffs[k]);
        for (int e = 0; e < events; e++) lists[k].value((uint32_t)((e + 1) * n / (events + 1)), cutoffs[(k + e) & 1]);
    }
    clap_process_t p{};
    p.steady_time = -1;
    p.frames_count = (uint32_t)n;
    p.audio_inputs = &inPort;
    p.audio_outputs = &outPort;
    p.audio_inputs_count = p.audio_outputs_count = 1;
    int k = 0;
    for (auto _ : state) {
        p.in_events = lists[k++ & 1].in();
        plugin->process(plugin, &p);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

// The engine on the pieces between `events` changes spread over the block,
// a new cutoff before each piece: what a block with that many events costs
// at the least.
void enginePieces(benchmark::State& state, int n, int events) {
    effectEngine engine;
    engineInit(&engine);
    engineSetSampleRate(&engine, 48000.0f);
    engineReset(&engine);
    std::vector<float> in = noise(n), out((size_t)n);
    const float cutoffs[2] = {storedCutoff(0.4), storedCutoff(0.6)};
    int k = 0;
    for (auto _ : state) {
        int at = 0;
        for (int e = 0; e <= events; e++) {
            const int end = e < events ? (e + 1) * n / (events + 1) : n;
            const float* inputs[1] = {in.data() + at};
            float* outputs[1] = {out.data() + at};
            if (end > at) engineProcess(&engine, inputs, outputs, end - at);
            if (e < events) engineSetParameter(&engine, engineParamCutoff, cutoffs[(k + e) & 1]);
            at = end;
        }
        k++;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
#endif

// One exchange per iteration on a byte, as the passes take and release the flag.
void exchange(benchmark::State& state) {
    volatile uint8_t flag = 0;
    uint8_t v = 0;
    for (auto _ : state) {
        v = platformExchange8(&flag, (uint8_t)(v ^ 1u));
        benchmark::DoNotOptimize(v);
    }
}

// Two MXCSR writes per iteration that each change the register, as entry and
// exit do when the host runs without flush-to-zero.
void mxcsrWrites(benchmark::State& state) {
    const FloatMode host = readFloatMode() & ~flushSubnormals;
    for (auto _ : state) {
        writeFloatMode(host | flushSubnormals);
        writeFloatMode(host);
    }
}

// One MXCSR read: the switch reads the register on entry (the mode to give
// back) and on exit (the bits to keep); not counted in the protocol's sum,
// shown beside it.
void mxcsrRead(benchmark::State& state) {
    FloatMode sum = 0;
    for (auto _ : state) {
        sum += readFloatMode();
        benchmark::DoNotOptimize(sum);
    }
}

const int blockSizes[] = {1, 32, 512};
const int stereoBlockSizes[] = {32, 512};

double ns(FigureReporter& r, const std::string& name, const char* aggregate) {
    return r.nsPerItem.count(name) ? r.nsPerItem[name][aggregate] : 0.0;
}

// What a face adds to the engine on the same blocks, where it can be told
// from the noise: the difference of the minima must exceed the spread of both
// figures (median minus min). Below that (at 32 and 512 samples the
// recursion's own time hides a few ns) it prints as unmeasured.
bool fixedMeasurable(FigureReporter& r, const std::string& face, const std::string& engine) {
    const double difference = ns(r, face, "min") - ns(r, engine, "min");
    const double spread = (ns(r, face, "median") - ns(r, face, "min")) + (ns(r, engine, "median") - ns(r, engine, "min"));
    return difference > 0.0 && difference > spread;
}

// Gliding against settled through one face at one block size, and the face's
// settled figure against the engine's.
void printGlideRatios(FigureReporter& r, const char* face, const std::string& prefix) {
    for (int n : {32, 512}) {
        const std::string settled = prefix + "/" + std::to_string(n);
        const std::string glide = prefix + "_automated/" + std::to_string(n);
        const std::string engine = "engine/" + std::to_string(n);
        if (!r.nsPerItem.count(settled) || !r.nsPerItem.count(glide)) continue;
        std::printf("  %-8s %3d samples: glide/settled %5.2f %5.2f (goal <= %s)   settled/engine settled %5.2f %5.2f"
                    " (goal <= 1.05)\n",
                    face, n, ns(r, glide, "min") / ns(r, settled, "min"), ns(r, glide, "median") / ns(r, settled, "median"),
                    n == 32 ? (prefix == "engine" ? "1.30" : "1.35") : "1.10",
                    ns(r, settled, "min") / ns(r, engine, "min"), ns(r, settled, "median") / ns(r, engine, "median"));
    }
}

void printFigures(FigureReporter& r) {
    std::printf("\nns per call, min / median\n");
    for (const char* aggregate : {"min", "median"}) {
        const double protocol = 4.0 * ns(r, "exchange", aggregate) + 2.0 * ns(r, "mxcsr_write", aggregate);
        const double withReads = protocol + 2.0 * ns(r, "mxcsr_read", aggregate);
        std::printf("%s: one exchange %.2f, one MXCSR write %.2f, protocol (4 exchanges + 2 writes) %.2f;"
                    " one MXCSR read %.2f, protocol with the two reads %.2f\n",
                    aggregate, ns(r, "exchange", aggregate), ns(r, "mxcsr_write", aggregate), protocol,
                    ns(r, "mxcsr_read", aggregate), withReads);
        for (const char* kind : {"", "_automated"}) {
            for (int n : blockSizes) {
                const std::string e = "engine" + std::string(kind) + "/" + std::to_string(n);
                const std::string p = "process" + std::string(kind) + "/" + std::to_string(n);
                const double fixed = ns(r, p, aggregate) - ns(r, e, aggregate);
                std::printf("  %-22s process %8.2f  engine %8.2f  process/engine %5.2f", p.c_str(), ns(r, p, aggregate),
                            ns(r, e, aggregate), ns(r, p, aggregate) / ns(r, e, aggregate));
                if (fixedMeasurable(r, p, e)) {
                    std::printf("  fixed %6.2f  fixed/protocol %5.2f  fixed/(protocol+reads) %5.2f\n", fixed,
                                fixed / protocol, fixed / withReads);
                } else {
                    std::printf("  fixed not measurable (within the figures' spread)\n");
                }
            }
        }
#if defined(HV_HAVE_LV2)
        for (const char* kind : {"", "_automated"}) {
            for (int n : blockSizes) {
                const std::string e = "engine" + std::string(kind) + "/" + std::to_string(n);
                const std::string l = "lv2run" + std::string(kind) + "/" + std::to_string(n);
                const std::string p = "process" + std::string(kind) + "/" + std::to_string(n);
                std::printf("  %-22s run %8.2f  engine %8.2f  run/engine %5.2f  (VST 3 process/engine %5.2f)\n",
                            l.c_str(), ns(r, l, aggregate), ns(r, e, aggregate),
                            ns(r, l, aggregate) / ns(r, e, aggregate), ns(r, p, aggregate) / ns(r, e, aggregate));
            }
        }
#endif
#if defined(HV_HAVE_CLAP)
        for (const char* kind : {"", "_automated"}) {
            for (int n : blockSizes) {
                const std::string e = "engine" + std::string(kind) + "/" + std::to_string(n);
                const std::string c = "clap" + std::string(kind) + "/" + std::to_string(n);
                std::printf("  %-22s process %8.2f  engine %8.2f  clap/engine %5.2f\n", c.c_str(), ns(r, c, aggregate),
                            ns(r, e, aggregate), ns(r, c, aggregate) / ns(r, e, aggregate));
            }
        }
        std::printf("  %-22s process %8.2f  engine on 9 pieces %8.2f  clap/engine %5.2f\n", "clap_8_events/512",
                    ns(r, "clap_8_events/512", aggregate), ns(r, "engine_9_pieces/512", aggregate),
                    ns(r, "clap_8_events/512", aggregate) / ns(r, "engine_9_pieces/512", aggregate));
#endif
        // A host with the bits on: the protocol is the four exchanges and the
        // entry's one read; nothing is written.
        const double flushingHost = 4.0 * ns(r, "exchange", aggregate) + ns(r, "mxcsr_read", aggregate);
        const double fixed = ns(r, "process_flushing_host/1", aggregate) - ns(r, "engine/1", aggregate);
        std::printf("  %-22s process %8.2f  fixed %6.2f  protocol (4 exchanges + 1 read) %6.2f"
                    "  fixed/protocol %5.2f\n",
                    "process_flushing_host/1", ns(r, "process_flushing_host/1", aggregate), fixed, flushingHost,
                    fixed / flushingHost);
    }
    std::printf("gliding (a new cutoff before every block) against settled, same block size; min, median:\n");
    printGlideRatios(r, "engine", "engine");
    printGlideRatios(r, "VST 3", "process");
#if defined(HV_HAVE_LV2)
    printGlideRatios(r, "LV2", "lv2run");
#endif
#if defined(HV_HAVE_CLAP)
    printGlideRatios(r, "CLAP", "clap");
#endif
    // The stereo plug-in's block against the mono one's: the engine, LV2's
    // run and CLAP's process.
    std::printf("\nstereo / mono per block, min / median\n");
    for (const char* kind : {"", "_automated"}) {
        for (int n : stereoBlockSizes) {
            std::printf("  %-10s %4d samples:", *kind ? "gliding" : "settled", n);
            for (const char* face : {"engine", "lv2run", "clap"}) {
                const std::string mono = face + std::string(kind) + "/" + std::to_string(n);
                const std::string stereo = face + std::string("_stereo") + kind + "/" + std::to_string(n);
                if (!r.nsPerItem.count(stereo)) continue;
                std::printf("  %s %.2f / %.2f", face, ns(r, stereo, "min") / ns(r, mono, "min"),
                            ns(r, stereo, "median") / ns(r, mono, "median"));
            }
            std::printf("\n");
        }
    }
    std::printf("goals: process/engine <= 1.1 at 32 samples; fixed/protocol <= 1.3 at 1 sample;"
                " LV2 run/engine <= 1.1 at 32 samples; CLAP process/engine <= 1.1 at 32 samples and with 8"
                " events in 512; stereo/mono <= 1.15 at 32 and 512 samples, settled and gliding (one SIMD"
                " glide for both channels, their recursions side by side)\n");
}

}  // namespace

int main(int argc, char** argv) {
    FigureReporter reporter;
    for (bool automation : {false, true}) {
        for (int n : blockSizes) {
            const std::string suffix = std::string(automation ? "_automated/" : "/") + std::to_string(n);
            benchmark::RegisterBenchmark(("engine" + suffix).c_str(), [n, automation](benchmark::State& s) {
                engineOnly(s, n, automation);
            })->ComputeStatistics("min", benchMinimum);
            benchmark::RegisterBenchmark(("process" + suffix).c_str(), [n, automation](benchmark::State& s) {
                processorProcess(s, n, automation);
            })->ComputeStatistics("min", benchMinimum);
#if defined(HV_HAVE_LV2)
            benchmark::RegisterBenchmark(("lv2run" + suffix).c_str(), [n, automation](benchmark::State& s) {
                lv2Run(s, n, automation);
            })->ComputeStatistics("min", benchMinimum);
            reporter.itemsPerIteration["lv2run" + suffix] = 1;
#endif
#if defined(HV_HAVE_CLAP)
            benchmark::RegisterBenchmark(("clap" + suffix).c_str(), [n, automation](benchmark::State& s) {
                clapRun(s, n, automation);
            })->ComputeStatistics("min", benchMinimum);
            reporter.itemsPerIteration["clap" + suffix] = 1;
#endif
            reporter.itemsPerIteration["engine" + suffix] = 1;
            reporter.itemsPerIteration["process" + suffix] = 1;
        }
        // The stereo plug-in beside the mono one.
        for (int n : stereoBlockSizes) {
            const std::string suffix = std::string(automation ? "_stereo_automated/" : "_stereo/") + std::to_string(n);
            benchmark::RegisterBenchmark(("engine" + suffix).c_str(), [n, automation](benchmark::State& s) {
                engineOnly(s, n, automation, true);
            })->ComputeStatistics("min", benchMinimum);
            reporter.itemsPerIteration["engine" + suffix] = 1;
#if defined(HV_HAVE_LV2)
            benchmark::RegisterBenchmark(("lv2run" + suffix).c_str(), [n, automation](benchmark::State& s) {
                lv2Run(s, n, automation, true);
            })->ComputeStatistics("min", benchMinimum);
            reporter.itemsPerIteration["lv2run" + suffix] = 1;
#endif
#if defined(HV_HAVE_CLAP)
            benchmark::RegisterBenchmark(("clap" + suffix).c_str(), [n, automation](benchmark::State& s) {
                clapRun(s, n, automation, 0, true);
            })->ComputeStatistics("min", benchMinimum);
            reporter.itemsPerIteration["clap" + suffix] = 1;
#endif
        }
    }
#if defined(HV_HAVE_CLAP)
    benchmark::RegisterBenchmark("clap_8_events/512", [](benchmark::State& s) { clapRun(s, 512, false, 8); })
        ->ComputeStatistics("min", benchMinimum);
    benchmark::RegisterBenchmark("engine_9_pieces/512", [](benchmark::State& s) { enginePieces(s, 512, 8); })
        ->ComputeStatistics("min", benchMinimum);
    reporter.itemsPerIteration["clap_8_events/512"] = 1;
    reporter.itemsPerIteration["engine_9_pieces/512"] = 1;
#endif
    benchmark::RegisterBenchmark("process_flushing_host/1", [](benchmark::State& s) {
        processorProcess(s, 1, false, true);
    })->ComputeStatistics("min", benchMinimum);
    reporter.itemsPerIteration["process_flushing_host/1"] = 1;
    benchmark::RegisterBenchmark("exchange", exchange)->ComputeStatistics("min", benchMinimum);
    benchmark::RegisterBenchmark("mxcsr_write", mxcsrWrites)->ComputeStatistics("min", benchMinimum);
    reporter.itemsPerIteration["exchange"] = 1;
    reporter.itemsPerIteration["mxcsr_write"] = 2;
    benchmark::RegisterBenchmark("mxcsr_read", mxcsrRead)->ComputeStatistics("min", benchMinimum);
    reporter.itemsPerIteration["mxcsr_read"] = 1;

    if (!benchRun(argc, argv, reporter)) return 1;
    printFigures(reporter);
    return 0;
}
