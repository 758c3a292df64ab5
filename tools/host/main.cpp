// vst3host: a command-line VST 3 host.
//
//   vst3host info BUNDLE
//   vst3host render BUNDLE in.wav out.wav [options]
//   vst3host response BUNDLE --svg out.svg [options]
//   vst3host generate out.wav [--rate R] [--seconds S] [--signal demo|noise|saw|sine:HZ|impulse]
//
// Any VST 3 bundle (or bare module file) works: the host loads the module,
// enters it, reads its factory, creates the first audio effect class and its
// controller and drives them as a DAW does.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "module_loader.h"
#include "plugin_instance.h"
#include "progress.h"
#include "render.h"
#include "response.h"
#include "text.h"
#include "wav_io.h"

using namespace vst3;

static const char* usageText =
    "usage:\n"
    "  vst3host info BUNDLE\n"
    "      the factory, its classes, buses and parameters (default and value text)\n"
    "  vst3host render BUNDLE IN.wav OUT.wav [options]\n"
    "      --rate HZ            sample rate given to the plug-in (default: the file's)\n"
    "      --block N            block size (default 512)\n"
    "      --set NAME=VALUE     parameter value in plain units (e.g. --set Cutoff=500)\n"
    "      --automate NAME=T:V,T:V,...  timed breakpoints, T in s or ms, V plain;\n"
    "                           linear in the normalized value between breakpoints\n"
    "      --state-in FILE      component state loaded before processing\n"
    "      --state-out FILE     component state saved after processing\n"
    "      --class HEX          the class to create (default: the first audio effect)\n"
    "      --channel N          which channel of IN to render (default 1)\n"
    "      IN is read through libsndfile; of several channels only one is rendered.\n"
    "      OUT is mono 32-bit float WAV, as long as IN.\n"
    "  vst3host response BUNDLE --svg OUT.svg [--csv OUT.csv] [--rate HZ] [--block N]\n"
    "                    [--set NAME=VALUE] [--state-in FILE] [--mark NAME] [--per-octave N]\n"
    "      magnitude response measured with sine bursts, drawn as SVG\n"
    "  vst3host compare A.wav B.wav [--channel N] [--channel-b N] [--max-lag N]\n"
    "      null test of one channel of each file: frames, largest difference, and\n"
    "      the lag (B behind A, 0..N samples) at which they agree best\n"
    "  vst3host wavinfo FILE.wav\n"
    "      frames, channels, sample rate and seconds of an audio file\n"
    "  vst3host generate OUT.wav [--rate HZ] [--seconds S] [--signal demo|noise|saw|sine:HZ|impulse]\n"
    "      a test signal as mono 32-bit float WAV (demo: noise, then a rising saw)\n";

static int usage() {
    std::fputs(usageText, stderr);
    return 2;
}

static int failWith(const std::string& message) {
    std::fprintf(stderr, "vst3host: %s\n", message.c_str());
    return 1;
}

struct Options {
    std::vector<std::string> positional;
    std::vector<std::string> sets, automations;
    std::string stateIn, stateOut, svg, csv, mark, classHex, signal = "demo";
    double rate = 0, seconds = 6;
    int block = 512, perOctave = 12, channel = 1, channelB = 1, maxLag = 0;
};

static bool parseOptions(int argc, char** argv, int first, Options& o, std::string& error) {
    for (int i = first; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--set") {
            if (!value(v)) return false;
            o.sets.push_back(v);
        } else if (a == "--automate") {
            if (!value(v)) return false;
            o.automations.push_back(v);
        } else if (a == "--rate" || a == "--seconds") {
            if (!value(v)) return false;
            char* end;
            double d = std::strtod(v.c_str(), &end);
            if (*end || !(d > 0)) {
                error = a + ": not a positive number: " + v;
                return false;
            }
            (a == "--rate" ? o.rate : o.seconds) = d;
        } else if (a == "--block" || a == "--per-octave" || a == "--channel" || a == "--channel-b" ||
                   a == "--max-lag") {
            if (!value(v)) return false;
            char* end;
            long n = std::strtol(v.c_str(), &end, 10);
            if (*end || n < (a == "--max-lag" ? 0 : 1) || n > 1 << 20) {
                error = a + ": not a usable count: " + v;
                return false;
            }
            (a == "--block" ? o.block : a == "--per-octave" ? o.perOctave : a == "--channel" ? o.channel
                                                           : a == "--channel-b"               ? o.channelB
                                                                                              : o.maxLag) = (int)n;
        } else if (a == "--state-in") {
            if (!value(o.stateIn)) return false;
        } else if (a == "--state-out") {
            if (!value(o.stateOut)) return false;
        } else if (a == "--svg") {
            if (!value(o.svg)) return false;
        } else if (a == "--csv") {
            if (!value(o.csv)) return false;
        } else if (a == "--mark") {
            if (!value(o.mark)) return false;
        } else if (a == "--class") {
            if (!value(o.classHex)) return false;
        } else if (a == "--signal") {
            if (!value(o.signal)) return false;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else {
            o.positional.push_back(a);
        }
    }
    return true;
}

static bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

static bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
    return (bool)f;
}

// ------------------------------------------------------------------ info

static std::string factoryFlagsText(int32 flags) {
    std::string out;
    if (flags & 1) out += " ClassesDiscardable";
    if (flags & 2) out += " LicenseCheck";
    if (flags & 8) out += " ComponentNonDiscardable";
    if (flags & 16) out += " Unicode";
    return out.empty() ? " none" : out;
}

static std::string parameterFlagsText(int32 flags) {
    std::string out;
    if (flags & kCanAutomate) out += " automatable";
    if (flags & kIsReadOnly) out += " read-only";
    if (flags & kIsWrapAround) out += " wrap-around";
    if (flags & kIsList) out += " list";
    if (flags & kIsHidden) out += " hidden";
    if (flags & kIsBypass) out += " bypass";
    return out.empty() ? " none" : out;
}

static void printBuses(IComponent* c) {
    static const char* mediaName[] = {"audio", "event"};
    static const char* dirName[] = {"input", "output"};
    for (MediaType m = kAudio; m <= kEvent; m++)
        for (BusDirection d = kInput; d <= kOutput; d++) {
            int n = c->vtbl->getBusCount(c, m, d);
            for (int i = 0; i < n; i++) {
                BusInfo b;
                std::memset(&b, 0, sizeof b);
                if (c->vtbl->getBusInfo(c, m, d, i, &b) != kResultOk) continue;
                std::printf("    %s %s %d: \"%s\", %d channel%s, %s%s\n", mediaName[m], dirName[d], i,
                            utf8FromUtf16(b.name, 128).c_str(), b.channelCount, b.channelCount == 1 ? "" : "s",
                            b.busType == kMain ? "main" : "aux", (b.flags & kDefaultActive) ? ", active by default" : "");
            }
        }
}

static int commandInfo(const Options& o) {
    if (o.positional.size() != 1) return usage();
    ModuleLoader module;
    if (!module.open(o.positional[0])) return failWith(module.error());
    IPluginFactory3* f = module.factory();
    std::printf("module: %s\n", module.moduleFile().c_str());
    PFactoryInfo fi;
    std::memset(&fi, 0, sizeof fi);
    f->vtbl->getFactoryInfo(f, &fi);
    std::printf("factory: IPluginFactory%s\n", module.factoryVersion() == 1 ? "" : std::to_string(module.factoryVersion()).c_str());
    std::printf("  vendor: %s\n  url:    %s\n  email:  %s\n  flags:  %d (%s )\n",
                fieldText(fi.vendor, sizeof fi.vendor).c_str(), fieldText(fi.url, sizeof fi.url).c_str(),
                fieldText(fi.email, sizeof fi.email).c_str(), fi.flags, factoryFlagsText(fi.flags).c_str() + 1);
    int count = f->vtbl->countClasses(f);
    std::printf("classes: %d\n", count);
    for (int i = 0; i < count; i++) {
        PClassInfo ci;
        std::memset(&ci, 0, sizeof ci);
        if (f->vtbl->getClassInfo(f, i, &ci) != kResultOk) {
            std::printf("  [%d] getClassInfo failed\n", i);
            continue;
        }
        std::printf("  [%d] %s\n      category:    %s\n      cid:         %s\n      cardinality: %d%s\n", i,
                    fieldText(ci.name, sizeof ci.name).c_str(), fieldText(ci.category, sizeof ci.category).c_str(),
                    uidHex(ci.cid).c_str(), ci.cardinality, ci.cardinality == kManyInstances ? " (many instances)" : "");
        if (module.factoryVersion() >= 2) {
            PClassInfo2 c2;
            std::memset(&c2, 0, sizeof c2);
            if (f->vtbl->getClassInfo2(f, i, &c2) == kResultOk)
                std::printf("      flags:       %u%s\n      subcategories: %s\n      vendor:      %s\n      version:     %s\n"
                            "      sdk version: %s\n",
                            c2.classFlags, (c2.classFlags & kDistributable) ? " (distributable)" : "",
                            fieldText(c2.subCategories, sizeof c2.subCategories).c_str(),
                            fieldText(c2.vendor, sizeof c2.vendor).c_str(), fieldText(c2.version, sizeof c2.version).c_str(),
                            fieldText(c2.sdkVersion, sizeof c2.sdkVersion).c_str());
        }
        if (module.factoryVersion() >= 3) {
            PClassInfoW cw;
            std::memset(&cw, 0, sizeof cw);
            if (f->vtbl->getClassInfoUnicode(f, i, &cw) == kResultOk)
                std::printf("      unicode:     name \"%s\", vendor \"%s\", version \"%s\", sdk \"%s\"\n",
                            utf8FromUtf16(cw.name, 64).c_str(), utf8FromUtf16(cw.vendor, 64).c_str(),
                            utf8FromUtf16(cw.version, 64).c_str(), utf8FromUtf16(cw.sdkVersion, 64).c_str());
        }
    }

    // What a scan shows of each effect: instantiate it.
    for (int i = 0; i < count; i++) {
        PClassInfo ci;
        if (f->vtbl->getClassInfo(f, i, &ci) != kResultOk ||
            fieldText(ci.category, sizeof ci.category) != VST3_AUDIO_EFFECT_CLASS)
            continue;
        PluginInstance p;
        std::printf("effect %s:\n", fieldText(ci.name, sizeof ci.name).c_str());
        if (!p.create(f, uidHex(ci.cid))) {
            std::printf("  cannot create: %s\n", p.error().c_str());
            continue;
        }
        TUID ctrl;
        std::memset(ctrl, 0, sizeof ctrl);
        p.component()->vtbl->getControllerClassId(p.component(), ctrl);
        std::printf("  controller: %s\n", p.singleComponent() ? "the component itself"
                                          : p.controller() ? ("class " + uidHex(ctrl)).c_str()
                                                           : "none");
        std::printf("  buses:\n");
        printBuses(p.component());
        std::printf("  latency: %u samples, tail: %u samples, 64-bit processing: %s\n",
                    p.processor()->vtbl->getLatencySamples(p.processor()),
                    p.processor()->vtbl->getTailSamples(p.processor()),
                    p.processor()->vtbl->canProcessSampleSize(p.processor(), kSample64) == kResultOk ? "yes" : "no");
        std::vector<uint8_t> state;
        if (p.getState(state)) std::printf("  state: %zu bytes\n", state.size());
        std::printf("  parameters: %zu\n", p.parameters().size());
        for (const auto& par : p.parameters()) {
            double def = par.info.defaultNormalizedValue;
            std::printf("    %u \"%s\" (short \"%s\") [%s]\n", par.info.id, par.title.c_str(), par.shortTitle.c_str(),
                        par.units.c_str());
            std::printf("      default: normalized %.17g = %.10g %s, text \"%s\"\n", def,
                        p.normalizedToPlain(par.info.id, def), par.units.c_str(), p.valueText(par.info.id, def).c_str());
            std::printf("      range:   %s .. %s %s, steps %d, flags%s\n", p.valueText(par.info.id, 0).c_str(),
                        p.valueText(par.info.id, 1).c_str(), par.units.c_str(), par.info.stepCount,
                        parameterFlagsText(par.info.flags).c_str());
            double now = p.normalized(par.info.id);
            std::printf("      current: normalized %.17g, text \"%s\"\n", now, p.valueText(par.info.id, now).c_str());
        }
    }
    return 0;
}

// --------------------------------------------------------- shared set-up

// Opens the bundle, creates the effect, loads --state-in and parses --set
// and --automate.
static bool preparePlugin(const Options& o, ModuleLoader& module, PluginInstance& plugin, RenderJob& job,
                          std::string& error) {
    if (!module.open(o.positional[0])) {
        error = module.error();
        return false;
    }
    if (!plugin.create(module.factory(), o.classHex)) {
        error = plugin.error();
        return false;
    }
    if (!o.stateIn.empty()) {
        std::vector<uint8_t> blob;
        if (!readFile(o.stateIn, blob)) {
            error = "cannot read " + o.stateIn;
            return false;
        }
        if (!plugin.setState(blob)) {
            error = plugin.error();
            return false;
        }
    }
    job.blockSize = o.block;
    for (const auto& s : o.sets) {
        ParameterSetting setting;
        if (!parseSetting(plugin, s, setting, error)) return false;
        job.settings.push_back(setting);
    }
    for (const auto& a : o.automations) {
        Automation lane;
        if (!parseAutomation(plugin, a, lane, error)) return false;
        job.automations.push_back(lane);
    }
    return true;
}

// ---------------------------------------------------------------- render

static int commandRender(const Options& o) {
    if (o.positional.size() != 3) return usage();
    MonoAudio input;
    std::string error;
    if (!readMonoAudio(o.positional[1], input, error, o.channel - 1)) return failWith(error);
    if (input.sourceChannels > 1)
        std::fprintf(stderr, "vst3host: %s has %d channels; rendering channel %d only\n", o.positional[1].c_str(),
                     input.sourceChannels, o.channel);
    double rate = o.rate > 0 ? o.rate : input.sampleRate;

    ModuleLoader module;
    PluginInstance plugin;
    RenderJob job;
    if (!preparePlugin(o, module, plugin, job, error)) return failWith(error);
    if (!plugin.start(rate, o.block)) return failWith(plugin.error());
    ProgressBar bar("rendering", input.samples.size() > (size_t)(10 * rate));
    job.progress = [&bar](double share) { bar.update(share); };
    std::vector<float> output;
    if (!renderMono(plugin, rate, job, input.samples, output, error)) return failWith(error);
    bar.finish();
    plugin.stop();
    if (!writeMonoWav(o.positional[2], output, (int)std::lround(rate), error)) return failWith(error);
    if (!o.stateOut.empty()) {
        std::vector<uint8_t> blob;
        if (!plugin.getState(blob)) return failWith(plugin.error());
        if (!writeFile(o.stateOut, std::string(blob.begin(), blob.end()))) return failWith("cannot write " + o.stateOut);
    }
    return 0;
}

// -------------------------------------------------------------- response

static int commandResponse(const Options& o) {
    if (o.positional.size() != 1 || (o.svg.empty() && o.csv.empty())) return usage();
    double rate = o.rate > 0 ? o.rate : 48000;
    ModuleLoader module;
    PluginInstance plugin;
    RenderJob job;
    std::string error;
    if (!preparePlugin(o, module, plugin, job, error)) return failWith(error);
    if (!job.automations.empty()) return failWith("response takes --set, not --automate");
    if (!plugin.start(rate, o.block)) return failWith(plugin.error());
    for (const auto& s : job.settings) plugin.setNormalized(s.id, s.normalized);

    // The marked parameter: --mark, else the first one measured in Hz.
    const ParameterDescription* marked = nullptr;
    if (!o.mark.empty()) {
        marked = plugin.findParameter(o.mark);
        if (!marked) return failWith("the plug-in has no parameter '" + o.mark + "'");
    } else {
        for (const auto& p : plugin.parameters())
            if (lowerCase(p.units) == "hz") {
                marked = &p;
                break;
            }
    }

    ProgressBar bar("measuring", true);
    std::vector<ResponsePoint> points;
    ResponseSummary summary;
    if (!measureResponse(plugin, rate, o.block, job.settings, o.perOctave, points, summary, error,
                         [&bar](double share) { bar.update(share); }))
        return failWith(error);
    bar.finish();

    PlotLabels labels;
    labels.summary = summary;
    labels.title = plugin.className() + ": magnitude response";
    char subtitle[160];
    std::snprintf(subtitle, sizeof subtitle, "sine bursts, %d points per octave, %g Hz sample rate", o.perOctave, rate);
    labels.subtitle = subtitle;
    std::string settingText;
    for (const auto& p : plugin.parameters()) {
        double n = plugin.normalized(p.info.id);
        settingText += (settingText.empty() ? "" : ", ") + p.title + " " + plugin.valueText(p.info.id, n) +
                       (p.units.empty() ? "" : " " + p.units);
    }
    if (!settingText.empty()) labels.subtitle += "; " + settingText;
    if (marked) {
        labels.markerHz = plugin.normalizedToPlain(marked->info.id, plugin.normalized(marked->info.id));
        labels.markerLabel = marked->title + " " + plugin.valueText(marked->info.id, plugin.normalized(marked->info.id)) +
                             " " + marked->units;
    }
    if (!o.svg.empty() && !writeFile(o.svg, responseSvg(points, labels))) return failWith("cannot write " + o.svg);
    if (!o.csv.empty()) {
        std::string csv = "hz,db\n";
        char line[64];
        for (const auto& p : points) {
            std::snprintf(line, sizeof line, "%.3f,%.4f\n", p.hz, p.db);
            csv += line;
        }
        if (!writeFile(o.csv, csv)) return failWith("cannot write " + o.csv);
    }
    std::printf("reference level %.2f dB\n", summary.referenceDb);
    if (summary.minus3dBHz > 0) std::printf("-3 dB at %.1f Hz\n", summary.minus3dBHz);
    return 0;
}

// --------------------------------------------------------------- compare

static int commandCompare(const Options& o) {
    if (o.positional.size() != 2) return usage();
    MonoAudio a, b;
    std::string error;
    if (!readMonoAudio(o.positional[0], a, error, o.channel - 1) ||
        !readMonoAudio(o.positional[1], b, error, o.channelB - 1))
        return failWith(error);
    // The lag with the fewest differing samples wins; ties go to the smaller.
    int bestLag = 0;
    size_t bestMismatches = (size_t)-1;
    for (int lag = 0; lag <= o.maxLag; lag++) {
        size_t n = std::min(a.samples.size(), b.samples.size() > (size_t)lag ? b.samples.size() - (size_t)lag : 0);
        size_t mismatches = 0;
        for (size_t i = 0; i < n; i++) mismatches += a.samples[i] != b.samples[i + (size_t)lag];
        mismatches += std::max(a.samples.size(), b.samples.size() - std::min(b.samples.size(), (size_t)lag)) - n;
        if (mismatches < bestMismatches) {
            bestMismatches = mismatches;
            bestLag = lag;
        }
    }
    size_t n = std::min(a.samples.size(), b.samples.size() - std::min(b.samples.size(), (size_t)bestLag));
    double maxDiff = 0, sumSq = 0, sumA = 0, sumB = 0;
    for (size_t i = 0; i < n; i++) {
        double x = a.samples[i], y = b.samples[i + (size_t)bestLag];
        maxDiff = std::max(maxDiff, std::fabs(x - y));
        sumSq += (x - y) * (x - y);
        sumA += x * x;
        sumB += y * y;
    }
    auto rms = [n](double sum) { return n ? std::sqrt(sum / (double)n) : 0.0; };
    std::printf("frames %zu %zu\nlag %d\ncompared %zu\ndiffering %zu\nmax_abs_diff %.9g\nrms_diff %.9g\n"
                "rms_a %.9g\nrms_b %.9g\n",
                a.samples.size(), b.samples.size(), bestLag, n, bestMismatches, maxDiff, rms(sumSq), rms(sumA),
                rms(sumB));
    return 0;
}

// --------------------------------------------------------------- wavinfo

static int commandWavInfo(const Options& o) {
    if (o.positional.size() != 1) return usage();
    MonoAudio audio;
    std::string error;
    if (!readMonoAudio(o.positional[0], audio, error)) return failWith(error);
    std::printf("frames %zu\nchannels %d\nrate %d\nseconds %.6f\n", audio.samples.size(), audio.sourceChannels,
                audio.sampleRate, audio.sampleRate ? (double)audio.samples.size() / audio.sampleRate : 0.0);
    return 0;
}

// -------------------------------------------------------------- generate

static int commandGenerate(const Options& o) {
    if (o.positional.size() != 1) return usage();
    double rate = o.rate > 0 ? o.rate : 48000;
    const double pi = 3.14159265358979323846;
    size_t n = (size_t)std::llround(o.seconds * rate);
    std::vector<float> s(n, 0.0f);
    uint32_t seed = 0x12345678u;
    auto noise = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (double)(seed >> 8) / (double)(1u << 24) * 2 - 1;
    };
    std::string kind = o.signal;
    if (kind == "noise") {
        for (auto& x : s) x = (float)(0.5 * noise());
    } else if (kind == "impulse") {
        if (n) s[0] = 1.0f;
    } else if (kind.compare(0, 5, "sine:") == 0) {
        double hz = std::atof(kind.c_str() + 5);
        if (!(hz > 0)) return failWith("sine:HZ needs a frequency");
        for (size_t i = 0; i < n; i++) s[i] = (float)(0.5 * std::sin(2 * pi * hz * (double)i / rate));
    } else if (kind == "saw" || kind == "demo") {
        // demo: the first third white noise, then a saw rising 55 -> 880 Hz.
        size_t noisePart = kind == "demo" ? n / 3 : 0;
        for (size_t i = 0; i < noisePart; i++) s[i] = (float)(0.4 * noise());
        double phase = 0;
        size_t sawLength = n - noisePart;
        for (size_t i = noisePart; i < n; i++) {
            double t = sawLength > 1 ? (double)(i - noisePart) / (double)(sawLength - 1) : 0;
            double hz = 55.0 * std::pow(16.0, t);
            phase += hz / rate;
            phase -= std::floor(phase);
            s[i] = (float)(0.4 * (2 * phase - 1));
        }
    } else {
        return failWith("unknown signal '" + kind + "'");
    }
    std::string error;
    if (!writeMonoWav(o.positional[0], s, (int)std::lround(rate), error)) return failWith(error);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string command = argv[1];
    if (command == "-h" || command == "--help" || command == "help") {
        std::fputs(usageText, stdout);
        return 0;
    }
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, 2, o, error)) return failWith(error);
    if (command == "info") return commandInfo(o);
    if (command == "render") return commandRender(o);
    if (command == "response") return commandResponse(o);
    if (command == "compare") return commandCompare(o);
    if (command == "wavinfo") return commandWavInfo(o);
    if (command == "generate") return commandGenerate(o);
    return usage();
}
