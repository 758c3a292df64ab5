// The command-line host as a user runs it: vst3host renders through the built
// bundle and through a probe plug-in, and what comes out is checked against
// a direct drive of the module and against what the probe shows it received.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_doubles.h"
#include "loaded_module.h"
#include "wav_io.h"

using namespace vst3;

namespace {

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/hv-host-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + quote(dir)).c_str()); }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Runs vst3host; stdout and stderr go to `output`. Returns the exit code.
    int host(const std::vector<std::string>& args) {
        std::string command = quote(HV_HOST_EXE);
        for (const auto& a : args) command += " " + quote(a);
        command += " >" + quote(path("output.txt")) + " 2>&1";
        int status = std::system(command.c_str());
        std::ifstream f(path("output.txt"));
        output.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void writeWav(const std::string& name, const std::vector<float>& samples, int rate) {
        std::string error;
        ASSERT_TRUE(writeMonoWav(path(name), samples, rate, error)) << error;
    }
    std::vector<float> readWav(const std::string& name, int* rate = nullptr) {
        MonoAudio audio;
        std::string error;
        EXPECT_TRUE(readMonoAudio(path(name), audio, error)) << error;
        if (rate) *rate = audio.sampleRate;
        return audio.samples;
    }
    std::vector<uint8_t> readBytes(const std::string& name) {
        std::ifstream f(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    std::string dir, output;
};

// Noise plus a 3 kHz tone: something a lowpass visibly changes.
std::vector<float> testSignal(size_t n) {
    std::vector<float> s(n);
    uint32_t seed = 1;
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        double noise = (double)(seed >> 8) / (double)(1u << 24) - 0.5;
        s[i] = (float)(0.4 * noise + 0.3 * std::sin(2 * 3.14159265358979 * 3000.0 * (double)i / 48000.0));
    }
    return s;
}

// The module driven directly, one block for the whole signal: initialize,
// both buses on, setupProcessing, setActive; the Cutoff (if any) arrives in
// a zero-length block and the processor is reactivated, so it starts settled.
std::vector<float> directRender(const std::vector<float>& in, double rate, double cutoffHz) {
    hv_test::Processor p;
    p.prepare(rate);
    if (cutoffHz > 0) {
        hv_test::ParamChanges changes;
        changes.add({{0, hv_test::normalizedFor(cutoffHz)}});
        hv_test::MonoBlock flush(0);
        p.process(flush.prepare(changes.changes()));
        p.component->vtbl->setActive(p.component, 0);
        p.component->vtbl->setActive(p.component, 1);
    }
    hv_test::MonoBlock block((int)in.size());
    std::copy(in.begin(), in.end(), block.in.begin());
    p.process(block.prepare());
    return std::vector<float>(block.out.begin(), block.out.begin() + (long)in.size());
}

size_t differing(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i++) n += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    return n;
}

// ------------------------------------------- renders equal a direct drive

struct RenderCase {
    int block;
    double rate;      // given with --rate; the file says 48000
    double cutoffHz;  // --set Cutoff=...; 0 for none
};

class RenderMatchesModule : public HostTest, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(RenderMatchesModule, BitForBit) {
    const RenderCase& c = GetParam();
    std::vector<float> in = testSignal(20011);
    writeWav("in.wav", in, 48000);
    std::vector<std::string> args = {"render", LoadedModule::defaultBundle(), path("in.wav"), path("out.wav"),
                                     "--block", std::to_string(c.block), "--rate", std::to_string((int)c.rate)};
    if (c.cutoffHz > 0) args.insert(args.end(), {"--set", "Cutoff=" + std::to_string(c.cutoffHz)});
    ASSERT_EQ(host(args), 0) << output;
    int rate = 0;
    std::vector<float> out = readWav("out.wav", &rate);
    EXPECT_EQ(rate, (int)c.rate);
    std::vector<float> expected = directRender(in, c.rate, c.cutoffHz);
    EXPECT_EQ(differing(out, expected), 0u) << "of " << in.size() << " samples";
    // And the filter did something: the output is not the input.
    EXPECT_GT(differing(out, in), in.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RenderMatchesModule,
                         ::testing::Values(RenderCase{1, 48000, 500}, RenderCase{37, 48000, 500},
                                           RenderCase{512, 48000, 0}, RenderCase{4096, 48000, 12000},
                                           RenderCase{512, 44100, 150}),
                         [](const ::testing::TestParamInfo<RenderCase>& info) {
                             const RenderCase& c = info.param;
                             return "block" + std::to_string(c.block) + "_rate" + std::to_string((int)c.rate) +
                                    (c.cutoffHz > 0 ? "_cutoff" + std::to_string((int)c.cutoffHz) : "_default");
                         });

// A changed Cutoff gives a different render; the same one the same render.
TEST_F(HostTest, CutoffChangesTheRender) {
    writeWav("in.wav", testSignal(4800), 48000);
    std::string bundle = LoadedModule::defaultBundle();
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("a.wav"), "--set", "Cutoff=300"}), 0) << output;
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("b.wav"), "--set", "cutoff=3000"}), 0) << output;
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("c.wav"), "--set", "Cutoff=300"}), 0) << output;
    EXPECT_GT(differing(readWav("a.wav"), readWav("b.wav")), 4000u);
    EXPECT_EQ(differing(readWav("a.wav"), readWav("c.wav")), 0u);
}

// --------------------------------------------------------------- state

// The state written after a render with --set reloads into the same render,
// and into the same state.
TEST_F(HostTest, StateRoundTrip) {
    writeWav("in.wav", testSignal(9000), 48000);
    std::string bundle = LoadedModule::defaultBundle();
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("set.wav"), "--set", "Cutoff=500", "--state-out",
                    path("state1.bin")}),
              0)
        << output;
    EXPECT_EQ(readBytes("state1.bin"), (std::vector<uint8_t>{0x00, 0x00, 0xFA, 0x43}));  // 500.0f
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("loaded.wav"), "--state-in", path("state1.bin"),
                    "--state-out", path("state2.bin")}),
              0)
        << output;
    EXPECT_EQ(differing(readWav("set.wav"), readWav("loaded.wav")), 0u);
    EXPECT_EQ(readBytes("state2.bin"), readBytes("state1.bin"));
}

TEST_F(HostTest, RefusedStateIsAnError) {
    writeWav("in.wav", testSignal(100), 48000);
    std::ofstream(path("bad.bin"), std::ios::binary) << "abc";  // 3 bytes: the plug-in refuses it
    EXPECT_NE(host({"render", LoadedModule::defaultBundle(), path("in.wav"), path("out.wav"), "--state-in",
                    path("bad.bin")}),
              0);
    EXPECT_NE(output.find("state"), std::string::npos) << output;
}

// ------------------------------------------------- the probe plug-in

// --set reaches the probe before the first sample, in plain units (%).
TEST_F(HostTest, ProbeSeesSettingFromTheFirstSample) {
    writeWav("zeros.wav", std::vector<float>(1000, 0.0f), 48000);
    ASSERT_EQ(host({"render", HV_PROBE_BUNDLE, path("zeros.wav"), path("out.wav"), "--set", "Level=25"}), 0) << output;
    std::vector<float> out = readWav("out.wav");
    ASSERT_EQ(out.size(), 1000u);
    for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], 0.25f) << "sample " << i;
}

// Automation arrives as queue points inside the blocks: the probe applies
// each at its offset, so its output shows what came where. At 1000 Hz a
// breakpoint at t s is sample 1000 t.
TEST_F(HostTest, ProbeSeesAutomationPointsInsideBlocks) {
    const int n = 1000, block = 64;
    writeWav("zeros.wav", std::vector<float>(n, 0.0f), 1000);
    ASSERT_EQ(host({"render", HV_PROBE_BUNDLE, path("zeros.wav"), path("out.wav"), "--block", std::to_string(block),
                    "--automate", "Level=100ms:0,0.5s:100,600ms:50"}),
              0)
        << output;
    std::vector<float> out = readWav("out.wav");
    ASSERT_EQ(out.size(), (size_t)n);
    auto lane = [](int i) {  // the documented curve: linear between breakpoints, held outside
        if (i <= 100) return 0.0;
        if (i <= 500) return (i - 100) / 400.0;
        if (i <= 600) return 1.0 - 0.5 * (i - 500) / 100.0;
        return 0.5;
    };
    // Before the first breakpoint the value holds at its level.
    for (int i = 0; i <= 100; i++) ASSERT_EQ(out[(size_t)i], 0.0f) << i;
    // Breakpoints inside blocks (500 = 7 * 64 + 52, 600 = 9 * 64 + 24) land on their sample.
    EXPECT_EQ(out[500], 1.0f);
    EXPECT_EQ(out[600], 0.5f);
    EXPECT_EQ(out[499] < 1.0f, true);
    // Every block that moves starts and ends on the curve.
    for (int start = 0; start < n; start += block) {
        int last = std::min(start + block, n) - 1;
        EXPECT_EQ(out[(size_t)start], (float)lane(start)) << "block start " << start;
        EXPECT_EQ(out[(size_t)last], (float)lane(last)) << "block end " << last;
    }
    // In between, the value only steps through values of the curve's segment.
    for (int i = 101; i < 500; i++) ASSERT_LE(out[(size_t)i - 1], out[(size_t)i]) << i;
    for (int i = 601; i < n; i++) ASSERT_EQ(out[(size_t)i], 0.5f) << i;
}

// The host reads any bundle: a first-generation factory and a component
// that is its own controller.
TEST_F(HostTest, InfoDescribesAnyPlugin) {
    ASSERT_EQ(host({"info", HV_PROBE_BUNDLE}), 0) << output;
    for (const char* expected : {"factory: IPluginFactory\n", "hv probe", "controller: the component itself",
                                 "\"Level\" (short \"Lvl\") [%]", "text \"0.0\"", "\"Probe in\", 1 channel"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
    ASSERT_EQ(host({"info", LoadedModule::defaultBundle()}), 0) << output;
    for (const char* expected : {"factory: IPluginFactory3", "vendor: Kelvaron", "DE20F953414D4BAF91DA7DD1EBD7133A",
                                 "controller: class 96B8F8F3330448E88613FF6CEE637C5B", "\"Cutoff\"",
                                 "= 1000 Hz", "sdk version: VST VST 3.7.12 | Fenlo"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
}

TEST_F(HostTest, ProbeStateRoundTrip) {
    writeWav("zeros.wav", std::vector<float>(64, 0.0f), 48000);
    ASSERT_EQ(host({"render", HV_PROBE_BUNDLE, path("zeros.wav"), path("a.wav"), "--set", "Level=40", "--state-out",
                    path("s.bin")}),
              0)
        << output;
    double saved = 0;
    std::vector<uint8_t> bytes = readBytes("s.bin");
    ASSERT_EQ(bytes.size(), sizeof saved);
    std::memcpy(&saved, bytes.data(), sizeof saved);
    EXPECT_EQ(saved, 0.4);
    ASSERT_EQ(host({"render", HV_PROBE_BUNDLE, path("zeros.wav"), path("b.wav"), "--state-in", path("s.bin")}), 0)
        << output;
    EXPECT_EQ(readWav("b.wav"), std::vector<float>(64, 0.4f));
}

// ---------------------------------------------------------- the response

TEST_F(HostTest, ResponseFindsTheCutoff) {
    std::string bundle = LoadedModule::defaultBundle();
    ASSERT_EQ(host({"response", bundle, "--svg", path("r.svg"), "--csv", path("r.csv"), "--set", "Cutoff=2000"}), 0)
        << output;
    double f3 = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + output.find("-3 dB at"), "-3 dB at %lf", &f3), 1) << output;
    // A first-order lowpass falls 3 dB within a few percent of its cutoff.
    EXPECT_NEAR(f3, 2000, 60);
    std::ifstream csv(path("r.csv"));
    std::string header;
    std::getline(csv, header);
    double hz, db, firstDb = 1, lastDb = 0;
    char comma;
    int rows = 0;
    while (csv >> hz >> comma >> db) {
        if (rows++ == 0) firstDb = db;
        lastDb = db;
    }
    EXPECT_GT(rows, 100);
    EXPECT_NEAR(firstDb, 0, 0.01);  // 20 Hz: passband
    EXPECT_LT(lastDb, -15);         // 20 kHz: far down
    std::ifstream svg(path("r.svg"));
    std::string text((std::istreambuf_iterator<char>(svg)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<polyline"), std::string::npos);
    EXPECT_NE(text.find("Cutoff 2000"), std::string::npos);
}

// ------------------------------------------------------------ mistakes

TEST_F(HostTest, MistakesAreReported) {
    writeWav("in.wav", testSignal(100), 48000);
    std::string bundle = LoadedModule::defaultBundle();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"render", bundle, path("in.wav"), path("o.wav"), "--set", "Resonance=3"}, "no parameter 'Resonance'"},
        {{"render", bundle, path("in.wav"), path("o.wav"), "--set", "Cutoff=fast"}, "not a number"},
        {{"render", bundle, path("in.wav"), path("o.wav"), "--automate", "Cutoff=1s:100,0.5s:200"}, "time order"},
        {{"render", bundle, path("in.wav"), path("o.wav"), "--channel", "2"}, "no channel 2"},
        {{"render", bundle, path("missing.wav"), path("o.wav")}, "missing.wav"},
        {{"render", path("nothing.vst3"), path("in.wav"), path("o.wav")}, "nothing"},
        {{"render", bundle, path("in.wav"), path("o.wav"), "--block", "0"}, "--block"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(host(c.args), 0) << c.message;
        EXPECT_NE(output.find(c.message), std::string::npos) << "expected '" << c.message << "' in: " << output;
    }
}

}  // namespace
