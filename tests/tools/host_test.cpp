// The command-line host as a user runs it: plughost renders through the built
// bundle and through a probe plug-in, and what comes out is checked against
// a direct drive of the module and against what the probe shows it received.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_doubles.h"
#include "loaded_module.h"
#include "plugin/description.h"
#include "vstpreset.h"
#include "wav_io.h"

using namespace vst3;

namespace {

// Wraps a string in single quotes so that the shell takes it as one word and expands nothing in
// it. The one character that needs care is the single quote itself: it closes the string, adds an
// escaped quote and opens the string again, so it's becomes 'it'\''s'. Preset names such as Warm
// Tape.vstpreset hold spaces and would fall apart into several arguments without this.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A command the host must refuse, and the parts its message must hold: what
// is wrong and what was expected.
struct Refusal {
    std::vector<std::string> args;
    std::vector<std::string> message;
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, not a pointer to a literal, because mkdtemp replaces the XXXXXX in
        // place with characters that make the name unique. A fatal failure in SetUp keeps the test
        // body from running, so a body can rely on dir naming an existing folder.
        char pattern[] = "/tmp/hv-host-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // Removes the folder with everything in it, so a test need not delete the files it made,
    // whether it passed or failed.
    void TearDown() override { std::system(("rm -rf " + quote(dir)).c_str()); }

    // Joins a name to the test's folder without quoting it. The result suits file calls and the
    // arguments of host(), which quotes them; a command line put together for shell() has to pass
    // it through quote() first.
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Runs a shell command; its standard output and error land in output.
    int shell(const std::string& command) {
        // The redirection is appended as text, so in a chain joined with && it belongs to the last
        // command. The shell empties output.txt on each run. The file lies in the test's own
        // folder, which is why the tests that compare folder contents before and after a command
        // leave that name out.
        int status = std::system((command + " >" + quote(path("output.txt")) + " 2>&1").c_str());
        std::ifstream f(path("output.txt"));
        output.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        // A normal end gives the exit code, an end by a signal gives -1, which no check for 0
        // accepts. A test that expects a failure accepts -1 as well as a regular error code, so
        // its check on the message is what tells a refusal from a crash.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Runs the host with the arguments given and returns its exit code, leaving what it printed in
    // output. Every argument is quoted here, so callers pass plain strings, spaces included. The
    // program under its former name has to go through shell(), as this helper starts HV_HOST_EXE.
    int host(const std::vector<std::string>& args) {
        std::string command = quote(HV_HOST_EXE);
        for (const auto& a : args) command += " " + quote(a);
        return shell(command);
    }

    // Writes a mono file into the test's folder. A failed ASSERT in a helper returns from the
    // helper, not from the test, so the test is marked as failed but runs on to its next line.
    void writeWav(const std::string& name, const std::vector<float>& samples, int rate) {
        std::string error;
        ASSERT_TRUE(writeMonoWav(path(name), samples, rate, error)) << error;
    }
    // Uses EXPECT rather than ASSERT because the ASSERT macros return without a value and so do
    // not compile in a function that returns one. After a failed read the test is marked as failed
    // and the caller goes on with whatever samples audio holds. The sample rate is handed out when
    // a pointer is given.
    std::vector<float> readWav(const std::string& name, int* rate = nullptr) {
        MonoAudio audio;
        std::string error;
        EXPECT_TRUE(readMonoAudio(path(name), audio, error)) << error;
        if (rate) *rate = audio.sampleRate;
        return audio.samples;
    }
    // Reads a file as raw bytes, with no format applied. A file that cannot be opened gives an
    // empty vector here, not a failure.
    std::vector<uint8_t> readBytes(const std::string& name) {
        std::ifstream f(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    // Each command exits non-zero with every part of its message, no system
    // error, and leaves the test's folder as it was.
    void expectRefusedWritingNothing(const std::vector<Refusal>& cases);
    // A probe's output for the Level automation below (automatedLevel).
    std::vector<float> renderAutomatedProbe(const std::string& probe);

    // output holds the text of the latest command alone, since shell() overwrites it. A test that
    // compares the text of two commands has to copy the first before it runs the second.
    std::string dir, output;
};

// Noise plus a 3 kHz tone: something a lowpass visibly changes.
std::vector<float> testSignal(size_t n) {
    // The signal is the same on every call, so separate renders can be compared bit for bit. The
    // generator starts from a fixed seed and relies on unsigned arithmetic wrapping at 32 bits.
    // Its upper 24 bits give noise from -0.5 to just under 0.5; scaled by 0.4 and added to a sine
    // of 0.3, the sum stays within 0.5 of zero, well inside full scale. The tone takes 48000 Hz
    // for granted, so one period is 16 samples.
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
    // Gives the reference that the host's renders are measured against. Because the signal goes
    // through as a single block here while the host cuts it into many, equal bits also show that
    // the cutting leaves no trace in the result. The samples are taken as they stand at whatever
    // rate is passed; nothing is resampled.
    hv_test::Processor p;
    p.prepare(rate);
    // Zero or less means that no value is sent and the plug-in keeps its default, the same
    // convention as in RenderCase. Otherwise the value in Hz is turned into the normalized form
    // that VST 3 parameter changes carry and sent as one point at offset 0.
    if (cutoffHz > 0) {
        hv_test::ParamChanges changes;
        changes.add({{0, hv_test::normalizedFor(cutoffHz)}});
        hv_test::MonoBlock flush(0);
        p.process(flush.prepare(changes.changes()));
        // Switching the processor off and on again comes after the new value has arrived. Without
        // this step the first samples could still show the way from the default Cutoff to the new
        // one, and they would then differ from a render that starts settled.
        p.component->vtbl->setActive(p.component, 0);
        p.component->vtbl->setActive(p.component, 1);
    }
    hv_test::MonoBlock block((int)in.size());
    std::copy(in.begin(), in.end(), block.in.begin());
    p.process(block.prepare());
    return std::vector<float>(block.out.begin(), block.out.begin() + (long)in.size());
}

// Counts the samples whose bits differ. It compares memory, not values, so 0.0 and -0.0 count as
// different and two NaNs with the same bits as equal. Vectors of unequal length give the larger
// length, which cannot be 0: 100 against 90 samples gives 100. A check for 0 therefore covers the
// length too, while a check for many differences is also met by a wrong length.
size_t differing(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i++) n += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    return n;
}

// ------------------------------------------- renders equal a direct drive

struct RenderCase {
    // Samples per block, handed to the host as --block. The direct drive does not take it, since
    // it uses one block for the whole signal.
    int block;
    double rate;      // given with --rate; the file says 48000
    double cutoffHz;  // --set Cutoff=...; 0 for none
};

// Joins the fixture with its folder and helpers to GoogleTest's parameter source, as TEST_P needs
// both GetParam() and the methods of HostTest.
class RenderMatchesModule : public HostTest, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(RenderMatchesModule, BitForBit) {
    const RenderCase& c = GetParam();
    // 20011 samples do not divide evenly by the block sizes above 1, so those renders end in a
    // short block: 540 blocks of 37 leave 31 samples, 39 blocks of 512 leave 43, and 4 blocks of
    // 4096 leave 3627. A host that dropped or padded the rest would fail on the length.
    std::vector<float> in = testSignal(20011);
    // The file says 48000 in each case, while --rate may ask for 44100. The host has to treat the
    // same samples as if they had that rate: the expected result has as many samples as the input,
    // so resampling would show up as a mismatch.
    writeWav("in.wav", in, 48000);
    std::vector<std::string> args = {"render", hv_test::bundleUnderTest(), path("in.wav"), path("out.wav"),
                                     "--block", std::to_string(c.block), "--rate", std::to_string((int)c.rate)};
    // A Cutoff of 0 leaves the option out, just as directRender then sends nothing, so that case
    // compares the default on both sides. std::to_string writes six decimals, so 500 arrives as
    // Cutoff=500.000000.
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

// The cases vary block size, rate and Cutoff: single samples, an odd size, common sizes, one large
// block, and one rate other than the file's. The case with a Cutoff of 0 covers the plug-in's
// default.
INSTANTIATE_TEST_SUITE_P(Blocks, RenderMatchesModule,
                         ::testing::Values(RenderCase{1, 48000, 500}, RenderCase{37, 48000, 500},
                                           RenderCase{512, 48000, 0}, RenderCase{4096, 48000, 12000},
                                           RenderCase{512, 44100, 150}),
                         [](const ::testing::TestParamInfo<RenderCase>& info) {
                             const RenderCase& c = info.param;
                             // GoogleTest wants names that are unique within the suite and made of
                             // letters, digits and underscores, hence the casts to int, which keep
                             // a decimal point out. The last case becomes
                             // block512_rate44100_cutoff150, the one without a Cutoff
                             // block512_rate48000_default.
                             return "block" + std::to_string(c.block) + "_rate" + std::to_string((int)c.rate) +
                                    (c.cutoffHz > 0 ? "_cutoff" + std::to_string((int)c.cutoffHz) : "_default");
                         });

// A changed Cutoff gives a different render; the same one the same render.
TEST_F(HostTest, CutoffChangesTheRender) {
    writeWav("in.wav", testSignal(4800), 48000);
    std::string bundle = hv_test::bundleUnderTest();
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("a.wav"), "--set", "Cutoff=300"}), 0) << output;
    // The name is in lower case here and capitalized in the other two calls, so this render also
    // shows that --set finds a parameter whatever the case of its letters. If it did not, the call
    // would end with an error and the ASSERT would stop the test.
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("b.wav"), "--set", "cutoff=3000"}), 0) << output;
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("c.wav"), "--set", "Cutoff=300"}), 0) << output;
    // More than 4000 of the 4800 samples must differ, so a change in just a few samples at the
    // start would not pass. The third render repeats the first with the same setting and must
    // match it in each bit, which shows that a run depends on its arguments alone.
    EXPECT_GT(differing(readWav("a.wav"), readWav("b.wav")), 4000u);
    EXPECT_EQ(differing(readWav("a.wav"), readWav("c.wav")), 0u);
}

// --------------------------------------------------------------- state

// The state written after a render with --set reloads into the same render,
// and into the same state.
TEST_F(HostTest, StateRoundTrip) {
    writeWav("in.wav", testSignal(9000), 48000);
    std::string bundle = hv_test::bundleUnderTest();
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("set.wav"), "--set", "Cutoff=500", "--state-out",
                    path("state1.bin")}),
              0)
        << output;
    // The state is a 32-bit float in Hz with the lowest byte first. 500 is 1.953125 times 256,
    // which as a float is 0x43FA0000, so the file reads 00 00 FA 43. Pinning the first file to
    // known bytes also gives weight to the later comparison of the second file with it.
    EXPECT_EQ(readBytes("state1.bin"), (std::vector<uint8_t>{0x00, 0x00, 0xFA, 0x43}));  // 500.0f
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("loaded.wav"), "--state-in", path("state1.bin"),
                    "--state-out", path("state2.bin")}),
              0)
        << output;
    // The first render got its Cutoff from --set, the second from the saved file. Equal bits from
    // the first sample on mean that both ways leave the processor settled before any audio runs,
    // with no glide from the default in either.
    EXPECT_EQ(differing(readWav("set.wav"), readWav("loaded.wav")), 0u);
    EXPECT_EQ(readBytes("state2.bin"), readBytes("state1.bin"));
}

TEST_F(HostTest, RefusedStateIsAnError) {
    writeWav("in.wav", testSignal(100), 48000);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the host opens the file. The state has 4 bytes, as the round trip above shows, so these 3
    // are one short.
    std::ofstream(path("bad.bin"), std::ios::binary) << "abc";  // 3 bytes: the plug-in refuses it
    EXPECT_NE(host({"render", hv_test::bundleUnderTest(), path("in.wav"), path("out.wav"), "--state-in",
                    path("bad.bin")}),
              0);
    // The exit code says that something failed; the word in the message ties the failure to the
    // state and not to another argument.
    EXPECT_NE(output.find("state"), std::string::npos) << output;
}

// ------------------------------------------------- the probe plug-in

// --set reaches the probe before the first sample, in plain units (%).
TEST_F(HostTest, ProbeSeesSettingFromTheFirstSample) {
    // The input is silent, so what comes out stems from the Level. 25 % becomes 0.25, which a
    // float holds exactly, and the loop can compare with ==. Sample 0 is included: a setting that
    // arrived after the first block, or was faded in, would fail there.
    writeWav("zeros.wav", std::vector<float>(1000, 0.0f), 48000);
    ASSERT_EQ(host({"render", HV_PROBE_BUNDLE, path("zeros.wav"), path("out.wav"), "--set", "Level=25"}), 0) << output;
    std::vector<float> out = readWav("out.wav");
    ASSERT_EQ(out.size(), 1000u);
    for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], 0.25f) << "sample " << i;
}

// The probes' Level automated over 1000 samples at 1000 Hz in blocks of
// 64, so that a breakpoint at t s is sample 1000 t.
const int automatedSamples = 1000, automatedBlock = 64;
const char* const automation = "Level=100ms:0,0.5s:100,600ms:50";

// The documented curve of that automation at sample i: linear between
// breakpoints, held outside.
double automatedLevel(int i) {
    if (i <= 100) return 0.0;
    if (i <= 500) return (i - 100) / 400.0;
    if (i <= 600) return 1.0 - 0.5 * (i - 500) / 100.0;
    return 0.5;
}

std::vector<float> HostTest::renderAutomatedProbe(const std::string& probe) {
    writeWav("zeros.wav", std::vector<float>(automatedSamples, 0.0f), 1000);
    EXPECT_EQ(host({"render", probe, path("zeros.wav"), path("out.wav"), "--block", std::to_string(automatedBlock),
                    "--automate", automation}),
              0)
        << output;
    return readWav("out.wav");
}

// Every block of the automated render starts and ends on the curve.
void expectBlocksStartAndEndOnTheCurve(const std::vector<float>& out) {
    for (int start = 0; start < automatedSamples; start += automatedBlock) {
        int last = std::min(start + automatedBlock, automatedSamples) - 1;
        EXPECT_EQ(out[(size_t)start], (float)automatedLevel(start)) << "block start " << start;
        EXPECT_EQ(out[(size_t)last], (float)automatedLevel(last)) << "block end " << last;
    }
}

// Automation arrives as queue points inside the blocks: the probe applies
// each at its offset, so its output shows what came where. At 1000 Hz a
// breakpoint at t s is sample 1000 t.
TEST_F(HostTest, ProbeSeesAutomationPointsInsideBlocks) {
    std::vector<float> out = renderAutomatedProbe(HV_PROBE_BUNDLE);
    ASSERT_EQ(out.size(), (size_t)automatedSamples);
    // Before the first breakpoint the value holds at its level.
    for (int i = 0; i <= 100; i++) ASSERT_EQ(out[(size_t)i], 0.0f) << i;
    // Breakpoints inside blocks (500 = 7 * 64 + 52, 600 = 9 * 64 + 24) land on their sample.
    EXPECT_EQ(out[500], 1.0f);
    EXPECT_EQ(out[600], 0.5f);
    EXPECT_EQ(out[499] < 1.0f, true);
    expectBlocksStartAndEndOnTheCurve(out);
    // In between, the value only steps through values of the curve's segment.
    for (int i = 101; i < 500; i++) ASSERT_LE(out[(size_t)i - 1], out[(size_t)i]) << i;
    for (int i = 601; i < automatedSamples; i++) ASSERT_EQ(out[(size_t)i], 0.5f) << i;
}

// The host reads any bundle: a first-generation factory and a component
// that is its own controller.
TEST_F(HostTest, InfoDescribesAnyPlugin) {
    // These are substring checks, so the line break at the end of the factory line matters:
    // without it, IPluginFactory2 and IPluginFactory3 would match too and the test would no longer
    // pin the first generation.
    ASSERT_EQ(host({"info", HV_PROBE_BUNDLE}), 0) << output;
    for (const char* expected : {"factory: IPluginFactory\n", "hv probe", "controller: the component itself",
                                 "\"Level\" (short \"Lvl\") [%]", "text \"0.0\"", "\"Probe in\", 1 channel"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
    // The main bundle is the opposite case: a third-generation factory and a controller in a class
    // of its own, shown by a second class ID. The first ID is the one that the preset tests find
    // in the header of a saved preset.
    ASSERT_EQ(host({"info", hv_test::bundleUnderTest()}), 0) << output;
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
    // The probe's state is one double of 8 bytes that holds the Level as a fraction, so 40 % is
    // saved as 0.4. The size is asserted before the copy, so memcpy does not read past the end of
    // a file that came out short. The second render then has to play 0.4 from its first sample,
    // with no --set to help it.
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
    std::string bundle = hv_test::bundleUnderTest();
    ASSERT_EQ(host({"response", bundle, "--svg", path("r.svg"), "--csv", path("r.csv"), "--set", "Cutoff=2000"}), 0)
        << output;
    double f3 = 0;
    // Picks the frequency out of the printed text. sscanf returns the number of values it read, so
    // a result other than 1 means that the line had no number after the phrase.
    ASSERT_EQ(std::sscanf(output.c_str() + output.find("-3 dB at"), "-3 dB at %lf", &f3), 1) << output;
    // A first-order lowpass falls 3 dB within a few percent of its cutoff.
    EXPECT_NEAR(f3, 2000, 60);
    std::ifstream csv(path("r.csv"));
    std::string header;
    std::getline(csv, header);
    // The start values are chosen to fail: with no row read, firstDb stays at 1, which is not
    // within 0.01 of 0, and lastDb stays at 0, which is not below -15. The header line is read
    // beforehand, since the loop stops at the first text that is not a number, a comma and a
    // number.
    double hz, db, firstDb = 1, lastDb = 0;
    char comma;
    int rows = 0;
    while (csv >> hz >> comma >> db) {
        if (rows++ == 0) firstDb = db;
        lastDb = db;
    }
    EXPECT_GT(rows, 100);
    // For a first-order lowpass at 2000 Hz the loss at 20 Hz is 10 * log10(1 + 0.01 * 0.01), about
    // 0.0004 dB, well within the limit. At 20 kHz the analog form gives about 20 dB, so the bound
    // of -15 is a loose one.
    EXPECT_NEAR(firstDb, 0, 0.01);  // 20 Hz: passband
    EXPECT_LT(lastDb, -15);         // 20 kHz: far down
    std::ifstream svg(path("r.svg"));
    // The extra parentheses around the first iterator are needed. Without them the line would
    // declare a function named text instead of a string, and the searches below would not compile.
    std::string text((std::istreambuf_iterator<char>(svg)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<polyline"), std::string::npos);
    EXPECT_NE(text.find("Cutoff 2000"), std::string::npos);
}

// ------------------------------------------------------------ mistakes

TEST_F(HostTest, MistakesAreReported) {
    writeWav("in.wav", testSignal(100), 48000);
    std::string bundle = hv_test::bundleUnderTest();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each row pairs a command with a piece of the message it has to cause. The input file is
    // mono, so --channel 2 asks for a channel that is not there, and the automation row puts 0.5 s
    // after 1 s. The messages name the culprit, so the host cannot pass with one general error for
    // all rows.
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

// ------------------------------------------------------------- compare

// compare exits as cmp does (0 the same, 1 they differ, 2 trouble), and its
// report holds together when the lengths differ: the frames of each, the
// frames compared, the differing ones among those, the unpaired rest.
TEST_F(HostTest, CompareExitsAsCmpAndReportsTheLengths) {
    const std::vector<float> a = testSignal(4800);
    std::vector<float> changed = a, longer = a, delayed(7, 0.0f), other = testSignal(9600);
    changed[1234] += 0.25f;
    longer.resize(4900, 0.0f);
    delayed.insert(delayed.end(), a.begin(), a.end());
    for (float& x : other) x = -x;
    writeWav("a.wav", a, 48000);
    writeWav("changed.wav", changed, 48000);
    writeWav("longer.wav", longer, 48000);
    writeWav("delayed.wav", delayed, 48000);
    writeWav("other.wav", other, 48000);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"the same", {"a.wav", "a.wav"}, 0,
         {"frames 4800 4800\n", "lag 0\n", "compared 4800\n", "differing 0\n", "unpaired 0 0\n", "max_abs_diff 0\n"}},
        {"one sample changed", {"a.wav", "changed.wav"}, 1,
         {"compared 4800\n", "differing 1\n", "unpaired 0 0\n", "max_abs_diff 0.25"}},
        {"B longer, the same where both have frames", {"a.wav", "longer.wav"}, 1,
         {"frames 4800 4900\n", "compared 4800\n", "differing 0\n", "unpaired 0 100\n",
          "lengths differ: A has 4800 frames, B 4900; the last 100 of B were compared with nothing"}},
        {"A longer", {"longer.wav", "a.wav"}, 1,
         {"frames 4900 4800\n", "compared 4800\n", "differing 0\n", "unpaired 100 0\n", "the last 100 of A"}},
        {"different and of different lengths", {"a.wav", "other.wav"}, 1,
         {"frames 4800 9600\n", "compared 4800\n", "differing 4800\n", "unpaired 0 4800\n", "lengths differ"}},
        {"B late, no lag looked for", {"a.wav", "delayed.wav"}, 1, {"lag 0\n", "unpaired 0 7\n"}},
        {"B late by the lag found", {"a.wav", "delayed.wav", "--max-lag", "10"}, 0,
         {"lag 7\n", "compared 4800\n", "differing 0\n", "unpaired 0 0\n"}},
        {"a file missing", {"a.wav", "missing.wav"}, 2, {"missing.wav: no such file"}},
        {"no such channel", {"a.wav", "a.wav", "--channel-b", "2"}, 2, {"no channel 2"}},
        {"a lag that is no number", {"a.wav", "a.wav", "--max-lag", "x"}, 2, {"--max-lag x: expected a whole number"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"compare"};
        for (const auto& a : c.args)
            args.push_back(a.size() > 4 && a.compare(a.size() - 4, 4, ".wav") == 0 ? path(a) : a);
        EXPECT_EQ(host(args), c.status) << c.name << ": " << output;
        for (const auto& line : c.lines)
            EXPECT_NE(output.find(line), std::string::npos) << c.name << ": expected '" << line << "' in: " << output;
        // The lengths are said to differ exactly when frames are left unpaired.
        if (c.status < 2)
            EXPECT_EQ(output.find("lengths differ") != std::string::npos,
                      output.find("unpaired 0 0\n") == std::string::npos)
                << c.name;
    }
}

// ------------------------------------------------------- bad input, told

// Every file below a folder, relative to it.
std::set<std::string> filesBelow(const std::string& folder) {
    // Collects names, not contents, in a sorted set, so two results compare equal whatever order
    // the directory is read in. Folders do not appear themselves, so an empty one leaves no trace.
    // A folder that cannot be opened gives an empty set, so a caller that counts on files has to
    // check the number.
    std::set<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // Both entries are skipped because . leads back to the same folder and .. to its
            // parent; following them would recurse without end.
            if (name == "." || name == "..") continue;
            std::string full = folder + "/" + name;
            // The keyword struct is required, since the function stat has the same name and hides
            // the type. A name for which stat fails is listed as a file instead of being dropped.
            struct stat st;
            if (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                // Puts the folder's name in front of what the inner call found, so keep.wav in
                // work comes back as work/keep.wav.
                for (const auto& f : filesBelow(full)) out.insert(name + "/" + f);
            } else {
                out.insert(name);
            }
        }
        closedir(d);
    }
    return out;
}

// Creates the file or replaces its contents, unchanged because of the binary mode. The folder has
// to exist already; the stream does not create it. The temporary stream closes the file before the
// function returns.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void HostTest::expectRefusedWritingNothing(const std::vector<Refusal>& cases) {
    std::set<std::string> before = filesBelow(dir);
    before.erase("output.txt");
    for (const Refusal& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += " " + a;
        EXPECT_NE(host(c.args), 0) << line;
        for (const auto& m : c.message)
            EXPECT_NE(output.find(m), std::string::npos) << line << "\nexpected '" << m << "' in: " << output;
        EXPECT_EQ(output.find("System error"), std::string::npos) << line << ": " << output;
        std::set<std::string> after = filesBelow(dir);
        after.erase("output.txt");
        EXPECT_EQ(after, before) << line << ": wrote something";
    }
}

// Each mistake a user makes gets a message naming what is wrong and what was
// expected, a non-zero exit, and leaves no file behind: the outputs are
// checked before anything is loaded or rendered.
TEST_F(HostTest, BadInputsAreExplainedAndWriteNothing) {
    std::string bundle = hv_test::bundleUnderTest();
    std::string in = path("in.wav"), out = path("work/out.wav"), state = path("work/state.bin");
    writeWav("in.wav", testSignal(4800), 48000);
    writeWav("long.wav", testSignal(48000), 48000);
    ASSERT_EQ(mkdir(path("work").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("nocontents.vst3").c_str(), 0755), 0);
    ASSERT_EQ(system(("mkdir -p " + quote(path("windowsonly.vst3/Contents/x86_64-win"))).c_str()), 0);
    writeText(path("windowsonly.vst3/Contents/x86_64-win/windowsonly.vst3"), "MZ");
    writeText(path("notes.txt"), "just some text\n");
    writeText(path("work/keep.wav"), "an older file");
    expectRefusedWritingNothing({
        {{"frobnicate", bundle}, {"unknown command 'frobnicate'", "expected one of: info, render, response, preset save"}},
        {{"preset", "load", bundle}, {"unknown command 'preset load'", "preset info"}},
        {{"help", "frobnicate"}, {"unknown command 'frobnicate'", "expected one of: info, render"}},
        {{"render", bundle, in}, {"render takes 3 arguments", "BUNDLE IN.wav OUT.wav", "got 2"}},
        {{"render", bundle, in, out, "--bogus"}, {"unknown option --bogus", "render takes --rate"}},
        {{"render", bundle, in, out, "--svg", path("work/r.svg")}, {"render does not take --svg"}},
        {{"info", path("nothing.vst3")}, {"nothing.vst3: no such file or folder", "expected a VST 3 bundle"}},
        {{"info", path("nocontents.vst3")},
         {"is no VST 3 bundle: it has no Contents folder", "Contents/x86_64-linux/NAME.so"}},
        {{"info", path("windowsonly.vst3")},
         {"has no module for this platform (x86_64-linux)", "expected " + path("windowsonly.vst3/Contents/x86_64-linux/windowsonly.so"),
          "holds modules for: x86_64-win"}},
        {{"render", path("notes.txt"), in, out}, {"notes.txt is a plain file, not a VST 3 bundle", "expected a VST 3 bundle"}},
        {{"render", bundle, path("missing.wav"), out}, {"missing.wav: no such file", "expected an audio file"}},
        {{"render", bundle, path("notes.txt"), out}, {"notes.txt: not an audio file", "expected WAV"}},
        {{"render", bundle, path("work"), out}, {"work: is a folder", "expected an audio file"}},
        {{"wavinfo", path("missing.wav")}, {"missing.wav: no such file", "expected an audio file"}},
        {{"render", bundle, in, path("missing/out.wav")}, {"cannot be written: the folder", "missing does not exist"}},
        {{"render", bundle, in, path("work")}, {"cannot be written: it is a folder", "expected a file name"}},
        {{"render", bundle, in, out, "--state-out", path("missing/state.bin")}, {"missing/state.bin: cannot be written"}},
        {{"response", bundle, "--svg", path("work/r.svg"), "--csv", path("missing/r.csv")}, {"missing/r.csv: cannot be written"}},
        {{"response", bundle}, {"response needs --svg OUT.svg or --csv OUT.csv"}},
        {{"generate", path("missing/g.wav")}, {"cannot be written"}},
        {{"preset", "save", bundle, path("missing/p.vstpreset")}, {"cannot be written"}},
        {{"preset", "save", bundle, path("work/p.vstpreset"), "--set", "Cutoff=0"},
         {"outside the parameter's range", "expected 20 .. 20000 Hz"}},
        {{"preset", "info", path("missing.vstpreset")}, {"missing.vstpreset: no such file"}},
        {{"render", bundle, in, out, "--state-in", state, "--preset", path("p.vstpreset")},
         {"give --state-in or --preset, not both"}},
        {{"render", bundle, in, out, "--automate", "Cutoff=0s:300,1e9s:400"},
         {"breakpoint '1e9s:400': the time is outside 0 .. 86400 s", "VALUE in 20 .. 20000 Hz"}},
        {{"render", bundle, in, out, "--automate", "Cutoff=0s:300,-1ms:400"}, {"the time is outside 0 .. 86400 s"}},
        {{"render", bundle, in, out, "--automate", "Cutoff=0s:300,1s"}, {"breakpoint '1s' has no ':'", "TIME:VALUE"}},
        // Every count and number typed has a bound, and the refusal says it.
        {{"generate", path("work/g.wav"), "--seconds", "1e9"}, {"--seconds 1e9: expected a number of s from 0.001 to 600"}},
        {{"generate", path("work/g.wav"), "--seconds", "0"}, {"--seconds 0: expected a number of s from 0.001 to 600"}},
        {{"generate", path("work/g.wav"), "--rate", "10"}, {"--rate 10: expected a number of Hz from 1000 to 768000"}},
        {{"render", bundle, in, out, "--rate", "1e12"}, {"--rate 1e12: expected a number of Hz from 1000 to 768000"}},
        {{"response", bundle, "--svg", path("work/r.svg"), "--rate", "inf"}, {"--rate inf: expected a number of Hz"}},
        {{"generate", path("work/g.wav"), "--signal", "sine:30000"},
         {"--signal sine:30000: expected sine:HZ with HZ above 0 and below 24000 Hz"}},
        {{"generate", path("work/g.wav"), "--rate", "8000", "--signal", "sine:4000"}, {"below 4000 Hz"}},
        {{"generate", path("work/g.wav"), "--signal", "sine:"}, {"expected sine:HZ"}},
        {{"generate", path("work/g.wav"), "--signal", "sine:4k"}, {"expected sine:HZ"}},
        {{"generate", path("work/g.wav"), "--signal", "chirp"},
         {"unknown signal 'chirp'", "expected demo, noise, saw, sine:HZ or impulse"}},
        {{"response", bundle, "--svg", path("work/r.svg"), "--per-octave", "1000000"},
         {"--per-octave 1000000: expected a whole number from 1 to 100"}},
        {{"render", bundle, in, out, "--block", "70000"}, {"--block 70000: expected a whole number from 1 to 65536"}},
        {{"render", bundle, in, out, "--block", "99999999999999999999"}, {"expected a whole number from 1 to 65536"}},
        {{"render", bundle, in, out, "--block", "-1"}, {"expected a whole number from 1 to 65536"}},
        {{"render", bundle, in, out, "--channel", "5000"}, {"--channel 5000: expected a whole number from 1 to 1024"}},
        {{"compare", in, in, "--channel-b", "0"}, {"--channel-b 0: expected a whole number from 1 to 1024"}},
        {{"compare", in, in, "--max-lag", "1000000"}, {"--max-lag 1000000: expected a whole number from 0 to 96000"}},
        // The lag search costs frames x lags: bounded too.
        {{"compare", path("long.wav"), path("long.wav"), "--max-lag", "96000"},
         {"--max-lag 96000 over 48000 frames", "expected at most 4000000000", "give a smaller --max-lag"}},
    });
    std::ifstream kept(path("work/keep.wav"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "an older file");
}

// Every command describes itself with --help (or -h), on stdout, exit 0;
// --version names the version.
TEST_F(HostTest, EveryCommandHasHelp) {
    struct Case {
        std::vector<std::string> args;
        std::string synopsis;
    };
    const Case cases[] = {
        // The version is the product's, from its one record.
        {{"--version"}, std::string("plughost ") + dataProduct.versionText + " (" + dataProduct.name + ", "},
        {{"--help"}, "plughost --version gives the version"},
        {{"--help"}, "plughost preset save BUNDLE OUT.vstpreset"},
        {{"--help"}, "LV2: a folder NAME.lv2"},
        {{"--help"}, "VST 3: a folder NAME.vst3"},
        {{"help", "render"}, "plughost render BUNDLE IN.wav OUT.wav"},
        {{"info", "--help"}, "plughost info BUNDLE"},
        {{"render", "--help"}, "--preset FILE"},
        {{"render", hv_test::bundleUnderTest(), "-h"}, "--state-out FILE"},
        {{"response", "--help"}, "plughost response BUNDLE"},
        {{"preset", "--help"}, "plughost preset info FILE.vstpreset"},
        {{"preset", "save", "--help"}, "plughost preset save BUNDLE OUT.vstpreset"},
        {{"preset", "info", "--help"}, "plughost preset info FILE.vstpreset"},
        {{"compare", "--help"}, "plughost compare A.wav B.wav"},
        {{"compare", "--help"}, "0 the same, 1 they differ (a sample or the\n      length), 2 trouble"},
        {{"wavinfo", "--help"}, "plughost wavinfo FILE.wav"},
        {{"generate", "--help"}, "plughost generate OUT.wav"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host(c.args), 0) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "") << ": " << output;
        EXPECT_NE(output.find(c.synopsis), std::string::npos) << c.synopsis << " in: " << output;
    }
}

// The former name is the same program, naming itself as it is called.
TEST_F(HostTest, TheFormerNameIsTheSameProgram) {
    ASSERT_EQ(shell(quote(HV_OLD_HOST_EXE) + " --help"), 0) << output;
    EXPECT_NE(output.find("vst3host render BUNDLE IN.wav OUT.wav"), std::string::npos) << output;
    // The help must show the name the program was called by and may not mention the other one
    // anywhere. A fixed program name left in a single help line would fail here.
    EXPECT_EQ(output.find("plughost"), std::string::npos) << output;
    writeWav("in.wav", testSignal(2000), 48000);
    std::string bundle = hv_test::bundleUnderTest();
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("new.wav"), "--set", "Cutoff=700"}), 0) << output;
    ASSERT_EQ(shell(quote(HV_OLD_HOST_EXE) + " render " + quote(bundle) + " " + quote(path("in.wav")) + " " +
                    quote(path("old.wav")) + " --set Cutoff=700"),
              0)
        << output;
    // Compares the whole files, header included, which is stricter than comparing the samples that
    // readWav returns.
    EXPECT_EQ(readBytes("old.wav"), readBytes("new.wav"));
}

TEST_F(HostTest, InfoNamesTheFlags) {
    ASSERT_EQ(host({"info", hv_test::bundleUnderTest()}), 0) << output;
    // The spaces are part of the test. The factory's line has two after the colon and the lines of
    // the classes have more, so Unicode is matched at the factory, and the word none at a class
    // does not stand in for none at a factory.
    for (const char* expected : {"  flags:  Unicode\n", "      flags:       Distributable\n", "      flags:       none\n",
                                 "flags automatable\n"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
    // Flags have to come out as words; the output may not hold a number followed by a bracket in
    // this form.
    EXPECT_EQ(output.find("16 ("), std::string::npos) << output;
    ASSERT_EQ(host({"info", HV_PROBE_BUNDLE}), 0) << output;
    EXPECT_NE(output.find("  flags:  none\n"), std::string::npos) << output;
}

// -------------------------------------------------------------- presets

// save -> info -> render --preset: the state the preset holds is the one
// the plug-in saved, and rendering from it gives the same bits as rendering
// from those bytes with --state-in, settled from the first sample.
TEST_F(HostTest, PresetRoundTrip) {
    std::string bundle = hv_test::bundleUnderTest();
    std::vector<float> in = testSignal(12000);
    writeWav("in.wav", in, 48000);
    ASSERT_EQ(host({"preset", "save", bundle, path("p.vstpreset"), "--set", "Cutoff=500"}), 0) << output;
    // The file is read once and kept in memory, as the later steps need it three times: for the
    // parser, for the bytes of the chunk and for the comparison with the preset saved again at the
    // end.
    std::vector<uint8_t> file = readBytes("p.vstpreset");
    PresetFile preset;
    std::string error;
    ASSERT_TRUE(parsePreset(file, preset, error)) << error;
    EXPECT_EQ(preset.version, 1);
    EXPECT_EQ(preset.classId, "DE20F953414D4BAF91DA7DD1EBD7133A");
    const PresetChunk* comp = preset.find("Comp");
    ASSERT_NE(comp, nullptr);
    // Cuts the processor's state out of the file, so the test can feed the same bytes to the host
    // without the preset around them. They must equal the float 500.0, which is what --set asked
    // for.
    std::vector<uint8_t> state = presetChunkBytes(file, *comp);
    EXPECT_EQ(state, hv_test::floatBytes(500.0f));

    ASSERT_EQ(host({"preset", "info", path("p.vstpreset")}), 0) << output;
    // The offsets follow from the layout: 4 bytes of header ID, 4 of version, 32 of class ID and 8
    // for the list's offset make 48, where the state starts. Its 4 bytes put the list at 52. With
    // one chunk in the file no other data lies between them.
    for (const char* expected : {"header:  VST3, version 1", "class:   DE20F953414D4BAF91DA7DD1EBD7133A",
                                 "chunks:  1, listed at offset 52", "Comp (processor state): offset 48, 4 bytes",
                                 "00 00 FA 43"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;

    std::ofstream(path("state.bin"), std::ios::binary).write((const char*)state.data(), (std::streamsize)state.size());
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("preset.wav"), "--preset", path("p.vstpreset"), "--state-out",
                    path("after-preset.bin")}),
              0)
        << output;
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("state.wav"), "--state-in", path("state.bin"), "--state-out",
                    path("after-state.bin")}),
              0)
        << output;
    // Both renders save their state at the end, and both must give back the bytes that went in.
    // This shows that the state was loaded as it stood and that rendering did not change it.
    EXPECT_EQ(readBytes("after-preset.bin"), state);
    EXPECT_EQ(readBytes("after-state.bin"), state);
    std::vector<float> fromPreset = readWav("preset.wav");
    EXPECT_EQ(differing(fromPreset, readWav("state.wav")), 0u);
    // Settled from the first sample: as if the Cutoff had long been 500 Hz.
    EXPECT_EQ(differing(fromPreset, directRender(in, 48000, 500)), 0u);

    // A preset saved from that state is the same file.
    ASSERT_EQ(host({"preset", "save", bundle, path("again.vstpreset"), "--state-in", path("state.bin")}), 0) << output;
    EXPECT_EQ(readBytes("again.vstpreset"), file);
    // The response command takes it too: the processor measures its Cutoff
    // and the controller, which got the preset as well, names it.
    ASSERT_EQ(host({"response", bundle, "--svg", path("preset.svg"), "--preset", path("p.vstpreset")}), 0) << output;
    // The measured frequency has to be near the preset's 500 Hz. A margin of 20 Hz keeps the
    // default of 1000 Hz out, so a preset that was read but not passed to the processor would fail
    // here.
    double f3 = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + output.find("-3 dB at"), "-3 dB at %lf", &f3), 1) << output;
    EXPECT_NEAR(f3, 500, 20);
    ASSERT_EQ(host({"response", bundle, "--svg", path("set.svg"), "--set", "Cutoff=500"}), 0) << output;
    // Returns the label up to the unit, for example Cutoff followed by its number, and an empty
    // string when the plot has no label. The label must be equal for the preset and for --set and
    // must differ from the plot made without options, which shows that it follows the preset and
    // is not fixed text.
    auto cutoffLabel = [&](const std::string& name) {
        std::ifstream svg(path(name));
        std::string plot((std::istreambuf_iterator<char>(svg)), std::istreambuf_iterator<char>());
        size_t at = plot.find("Cutoff ");
        return at == std::string::npos ? std::string() : plot.substr(at, plot.find(" Hz", at) - at);
    };
    ASSERT_EQ(host({"response", bundle, "--svg", path("default.svg")}), 0) << output;
    EXPECT_EQ(cutoffLabel("preset.svg"), cutoffLabel("set.svg"));
    EXPECT_NE(cutoffLabel("preset.svg"), cutoffLabel("default.svg"));
    EXPECT_NE(cutoffLabel("default.svg"), "");
}

// A file written by hand from the format's description, with the chunks in
// another order than plughost writes them and a meta-information chunk:
// the 'Comp' chunk alone reaches the plug-in.
std::vector<uint8_t> handWrittenPreset() {
    const std::string info = "<MetaInfo><Attr id=\"MediaType\" value=\"VstPreset\" type=\"string\"/></MetaInfo>";
    std::vector<uint8_t> b = {
        'V', 'S', 'T', '3',                                               // header id
        0x01, 0x00, 0x00, 0x00,                                           // version 1
    };
    for (char c : std::string("DE20F953414D4BAF91DA7DD1EBD7133A")) b.push_back((uint8_t)c);
    // The meta-information starts at 48 and has 75 characters, so the 4 bytes of state start at
    // 123 and the list at 127. The loop below writes that offset as 8 bytes with the lowest first:
    // 127 becomes 7F followed by seven zeros.
    const uint64_t listOffset = 48 + info.size() + 4;
    for (int i = 0; i < 8; i++) b.push_back((uint8_t)(listOffset >> (8 * i)));
    b.insert(b.end(), info.begin(), info.end());                        // 'Info' data at 48
    b.insert(b.end(), {0x00, 0x00, 0xFA, 0x44});                         // 'Comp' data: 2000.0f
    b.insert(b.end(), {'L', 'i', 's', 't', 0x02, 0x00, 0x00, 0x00});      // two entries
    // An entry has 20 bytes: 4 for the ID, 8 for the offset and 8 for the size. The size is
    // written as a single low byte followed by zeros, which holds as long as the text stays below
    // 256 characters.
    b.insert(b.end(), {'I', 'n', 'f', 'o', 48, 0, 0, 0, 0, 0, 0, 0, (uint8_t)info.size(), 0, 0, 0, 0, 0, 0, 0});
    // The offset of the state also has to fit in one byte. At 48 + 75 = 123 it does; a text of
    // more than 207 characters would wrap the cast and make the entry point to the wrong place.
    const uint8_t compAt = (uint8_t)(48 + info.size());
    b.insert(b.end(), {'C', 'o', 'm', 'p', compAt, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

TEST_F(HostTest, HandWrittenPresetLoads) {
    std::string bundle = hv_test::bundleUnderTest();
    std::vector<float> in = testSignal(6000);
    writeWav("in.wav", in, 48000);
    std::vector<uint8_t> bytes = handWrittenPreset();
    std::ofstream(path("hand.vstpreset"), std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    ASSERT_EQ(host({"preset", "info", path("hand.vstpreset")}), 0) << output;
    // The chunk of meta-information is shown by preset info, with its text, although the plug-in
    // does not receive it.
    EXPECT_NE(output.find("Info (meta information)"), std::string::npos) << output;
    EXPECT_NE(output.find("MediaType"), std::string::npos) << output;
    ASSERT_EQ(host({"render", bundle, path("in.wav"), path("hand.wav"), "--preset", path("hand.vstpreset"),
                    "--state-out", path("state.bin")}),
              0)
        << output;
    // The state saved after the render equals the 4 bytes of the 'Comp' chunk, which is second in
    // this file. A reader that took the first chunk, or counted on the data starting at 48, would
    // hand over the start of the XML text instead.
    EXPECT_EQ(readBytes("state.bin"), hv_test::floatBytes(2000.0f));
    EXPECT_EQ(differing(readWav("hand.wav"), directRender(in, 48000, 2000)), 0u);
}

// Presets that cannot be what they claim are refused, and nothing renders.
TEST_F(HostTest, BrokenPresetsAreRefused) {
    std::string bundle = hv_test::bundleUnderTest();
    writeWav("in.wav", testSignal(100), 48000);
    const std::vector<uint8_t> good = handWrittenPreset();
    // Returns a copy of the good file with some bytes replaced from the given offset on, leaving
    // the original for the next case. The length stays the same, so the replacement has to end
    // inside the file. One spoiled field per case ties the message to a single cause.
    auto with = [&](size_t at, std::vector<uint8_t> replacement) {
        std::vector<uint8_t> b = good;
        std::copy(replacement.begin(), replacement.end(), b.begin() + (long)at);
        return b;
    };
    // The list is the last thing in the file: 4 bytes of ID, 4 of count and two entries of 20 make
    // 48, so it starts at 175 - 48 = 127. The 'Comp' entry then starts at 127 + 8 + 20 = 155, its
    // offset field at 159 and its size field at 167.
    const size_t list = good.size() - 48;  // 'List', count, two entries of 20
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // The numbers are picked to break one rule at a time. The list offset becomes 0x10FF = 4351 in
    // a file of 175 bytes, or 48, where text stands instead of a list. A chunk size of 64 from
    // offset 123 would end at 187. Nine entries would need 180 bytes where 40 are left. The header
    // cut keeps 30 of its 48 bytes. Changes to this list have to keep to the layout made by
    // handWrittenPreset.
    const std::vector<Case> cases = {
        {"another class", with(8, {'5', 'E', '1', 'F', '0', 'A', '1', '1'}), "is a preset of class 5E1F0A11"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 10), "truncated"},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 30), "truncated"},
        {"list offset beyond the end", with(40, {0xFF, 0x10}), "points outside the file"},
        {"no list at the offset", with(40, {48}), "expected 'List'"},
        {"chunk beyond the end", with(list + 8 + 20 + 12, {0x40}), "chunk 'Comp'"},
        {"chunk offset beyond the end", with(list + 8 + 20 + 4, {0xFF, 0xFF}), "lies outside the file"},
        {"more entries than the file holds", with(list + 4, {0x09}), "announces 9 entries"},
        {"no Comp chunk", with(list + 8 + 20, {'X'}), "no 'Comp' chunk"},
        {"not a preset", with(0, {'R', 'I', 'F', 'F'}), "expected the header id 'VST3'"},
        {"a hex class ID with a hole", with(8, {'Z'}), "not 32 hex digits"},
    };
    for (const auto& c : cases) {
        std::ofstream(path("bad.vstpreset"), std::ios::binary)
            .write((const char*)c.bytes.data(), (std::streamsize)c.bytes.size());
        EXPECT_NE(host({"render", bundle, path("in.wav"), path("out.wav"), "--preset", path("bad.vstpreset")}), 0)
            << c.name;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.name << ": expected '" << c.message << "' in " << output;
        EXPECT_NE(output.find("bad.vstpreset"), std::string::npos) << c.name << ": " << output;
        struct stat st;
        // stat must fail, which means that the file does not exist. All cases share the name
        // out.wav, so once a render had slipped through, the cases after it would report the file
        // too; the first failure is the one to look at.
        EXPECT_NE(stat(path("out.wav").c_str(), &st), 0) << c.name << ": rendered anyway";
    }
    // The probe's class, which the main bundle does not offer.
    ASSERT_EQ(host({"preset", "save", HV_PROBE_BUNDLE, path("probe.vstpreset"), "--set", "Level=40"}), 0) << output;
    EXPECT_NE(host({"render", bundle, path("in.wav"), path("out.wav"), "--preset", path("probe.vstpreset")}), 0);
    EXPECT_NE(output.find("not of 'Halvane 1st-order lowpass example'"), std::string::npos) << output;
}

// A single-component plug-in behind a first-generation factory: its preset
// carries its own 8-byte state and no controller chunk.
TEST_F(HostTest, ProbePresetRoundTrip) {
    writeWav("zeros.wav", std::vector<float>(64, 0.0f), 48000);
    ASSERT_EQ(host({"preset", "save", HV_PROBE_BUNDLE, path("p.vstpreset"), "--set", "Level=40"}), 0) << output;
    std::vector<uint8_t> file = readBytes("p.vstpreset");
    PresetFile preset;
    std::string error;
    ASSERT_TRUE(parsePreset(file, preset, error)) << error;
    EXPECT_EQ(preset.classId, "5E1F0A112B3C4D5E6F708192A3B4C5D6");
    // The number of chunks is asserted before the first one is looked at, since indexing an empty
    // list would be undefined. Its 8 bytes are the double seen in the probe's state test, and the
    // render below plays it back as 0.4.
    ASSERT_EQ(preset.chunks.size(), 1u);
    ASSERT_EQ(preset.chunks[0].size, 8);
    ASSERT_EQ(host({"render", HV_PROBE_BUNDLE, path("zeros.wav"), path("b.wav"), "--preset", path("p.vstpreset")}), 0)
        << output;
    EXPECT_EQ(readWav("b.wav"), std::vector<float>(64, 0.4f));
}

// The factory presets are what the plug-in itself saves for their Cutoff,
// and each renders as that Cutoff set by hand.
TEST_F(HostTest, FactoryPresetsAreThePluginsOwn) {
    std::string bundle = hv_test::bundleUnderTest();
    writeWav("in.wav", testSignal(4800), 48000);
    std::set<std::string> names = filesBelow(HV_FACTORY_PRESETS_DIR);
    std::set<float> cutoffs;
    for (const auto& name : names) {
        // The ending has 10 characters, so the name must be longer than that, which leaves at
        // least one for the preset's own name. The size check comes first in the expression, so
        // the subtraction after it cannot wrap below zero. A stray file of another kind in the
        // folder stops the test.
        ASSERT_EQ(name.size() > 10 && name.compare(name.size() - 10, 10, ".vstpreset") == 0, true) << name;
        std::string file = std::string(HV_FACTORY_PRESETS_DIR) + "/" + name;
        std::ifstream f(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        PresetFile preset;
        std::string error;
        ASSERT_TRUE(parsePreset(bytes, preset, error)) << name << ": " << error;
        const PresetChunk* comp = preset.find("Comp");
        ASSERT_NE(comp, nullptr) << name;
        // The size is asserted before 4 bytes are copied into the float. memcpy is used because
        // the chunk may start at an address that is not aligned for a float.
        ASSERT_EQ(comp->size, 4) << name;
        float hz;
        std::memcpy(&hz, bytes.data() + comp->offset, 4);
        EXPECT_GE(hz, 20.0f) << name;
        EXPECT_LE(hz, 20000.0f) << name;
        cutoffs.insert(hz);
        char setting[64];
        // Nine significant digits are enough for a 32-bit float to survive the trip through text
        // and back unchanged. With fewer, a Cutoff that is not a round number could come back as
        // its neighbour, and the byte comparison below would fail without a real difference.
        std::snprintf(setting, sizeof setting, "Cutoff=%.9g", hz);
        ASSERT_EQ(host({"preset", "save", bundle, path("again.vstpreset"), "--set", setting}), 0) << output;
        EXPECT_EQ(readBytes("again.vstpreset"), bytes) << name << " is not what the plug-in saves for " << setting;
        ASSERT_EQ(host({"render", bundle, path("in.wav"), path("a.wav"), "--preset", file}), 0) << output;
        ASSERT_EQ(host({"render", bundle, path("in.wav"), path("b.wav"), "--set", setting}), 0) << output;
        EXPECT_EQ(differing(readWav("a.wav"), readWav("b.wav")), 0u) << name;
    }
    // An empty or missing folder gives no names, and the loop above would then pass without
    // checking anything; this lower bound rules that out. The set of values drops duplicates, so
    // equal sizes mean that no two presets share a Cutoff.
    EXPECT_GE(names.size(), 3u);
    EXPECT_EQ(cutoffs.size(), names.size()) << "two presets with the same Cutoff";
}

// ------------------------------------------------------------- install

// `cmake --install` (a caller's DESTDIR put aside): the module stripped (its
// exports intact, and it still loads), the bundle where hosts look, the
// factory presets where hosts look for this plug-in's presets; a user's own
// preset of a factory name is kept.
TEST_F(HostTest, InstallStripsTheModuleAndPlacesThePresets) {
    const std::string build = HV_BUILD_DIR;
    const std::string module = "hv_example_fx_lp1.vst3/Contents/x86_64-linux/hv_example_fx_lp1.so";
    ASSERT_EQ(shell("env -u DESTDIR " + quote(HV_CMAKE) + " --install " + quote(build) + " --prefix " + quote(path("prefix"))), 0)
        << output;
    std::string installed = path("prefix/lib/vst3/" + module);
    ASSERT_EQ(shell(std::string(HV_READELF) + " -S -W " + quote(installed)), 0) << output;
    EXPECT_EQ(output.find(".symtab"), std::string::npos) << output;
    EXPECT_EQ(output.find(".debug"), std::string::npos) << output;
    ASSERT_EQ(shell(std::string(HV_READELF) + " --dyn-syms -W " + quote(installed)), 0) << output;
    for (const char* symbol : {" GetPluginFactory\n", " ModuleEntry\n", " ModuleExit\n", " TCharToD\n"})
        EXPECT_NE(output.find(symbol), std::string::npos) << symbol << output;
    struct stat built, stripped;
    ASSERT_EQ(stat((build + "/" + module).c_str(), &built), 0);
    ASSERT_EQ(stat(installed.c_str(), &stripped), 0);
    EXPECT_LE(stripped.st_size, built.st_size);
    ASSERT_EQ(host({"info", path("prefix/lib/vst3/hv_example_fx_lp1.vst3")}), 0) << output;
    EXPECT_NE(output.find("\"Cutoff\""), std::string::npos) << output;

    std::set<std::string> factory = filesBelow(HV_FACTORY_PRESETS_DIR);
    std::string shared = path("prefix/share/vst3/presets/" HV_PRESET_SUBDIR);
    EXPECT_EQ(filesBelow(shared), factory);
    EXPECT_EQ(std::string(HV_PRESET_SUBDIR), "Kelvaron/Halvane 1st-order lowpass example");

    // Without a prefix: the user's folders, under HOME.
    ASSERT_EQ(mkdir(path("home").c_str(), 0755), 0);
    std::string user = path("home/.vst3/presets/" HV_PRESET_SUBDIR);
    ASSERT_EQ(system(("mkdir -p " + quote(user)).c_str()), 0);
    writeText(user + "/Warm Tape.vstpreset", "saved over it in a host");
    writeText(user + "/My Own.vstpreset", "another of the user's");
    ASSERT_EQ(shell("env -u DESTDIR HOME=" + quote(path("home")) + " " + quote(HV_CMAKE) + " --install " + quote(build)), 0)
        << output;
    EXPECT_NE(output.find("Kept: " + user + "/Warm Tape.vstpreset"), std::string::npos) << output;
    struct stat st;
    EXPECT_EQ(stat(path("home/.vst3/" + module).c_str(), &st), 0);
    std::set<std::string> expected = factory;
    expected.insert("My Own.vstpreset");
    EXPECT_EQ(filesBelow(user), expected);
    std::ifstream kept(user + "/Warm Tape.vstpreset");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "saved over it in a host");
}

// A staged install (DESTDIR, as a package build makes one) puts every
// plug-in and the presets below the staging folder, once, and nothing
// outside it: with a prefix of its own and for the user alike.
TEST_F(HostTest, StagedInstallPutsEverythingBelowTheStagingFolder) {
    const std::string build = HV_BUILD_DIR;
    std::set<std::string> parts = {"lib/vst3/hv_example_fx_lp1.vst3/Contents/x86_64-linux/hv_example_fx_lp1.so"};
    if (*HV_CLAP_FILE) parts.insert("lib/clap/hv_example_fx_lp1.clap");
    if (*HV_LV2_BUNDLE) parts.insert("lib/lv2/hv_example_fx_lp1.lv2/hv_example_fx_lp1.so");
    for (const std::string& preset : filesBelow(HV_FACTORY_PRESETS_DIR))
        parts.insert("share/vst3/presets/" HV_PRESET_SUBDIR "/" + preset);
    const std::string prefix = path("prefix");
    ASSERT_EQ(shell("DESTDIR=" + quote(path("stage")) + " " + quote(HV_CMAKE) + " --install " + quote(build) +
                    " --prefix " + quote(prefix)),
              0)
        << output;
    std::set<std::string> staged = filesBelow(path("stage") + prefix);
    for (const std::string& part : parts) EXPECT_EQ(staged.count(part), 1u) << part;
    struct stat st;
    EXPECT_NE(stat(prefix.c_str(), &st), 0) << "the install wrote outside the staging folder";

    const std::string home = path("home");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(shell("HOME=" + quote(home) + " DESTDIR=" + quote(path("userstage")) + " " + quote(HV_CMAKE) +
                    " --install " + quote(build)),
              0)
        << output;
    staged = filesBelow(path("userstage") + home);
    for (const std::string& part : {std::string(".vst3/hv_example_fx_lp1.vst3/Contents/x86_64-linux/hv_example_fx_lp1.so"),
                                    std::string(".vst3/presets/" HV_PRESET_SUBDIR "/Warm Tape.vstpreset")})
        EXPECT_EQ(staged.count(part), 1u) << part;
    if (*HV_CLAP_FILE) EXPECT_EQ(staged.count(".clap/hv_example_fx_lp1.clap"), 1u);
    if (*HV_LV2_BUNDLE) EXPECT_EQ(staged.count(".lv2/hv_example_fx_lp1.lv2/hv_example_fx_lp1.so"), 1u);
    EXPECT_TRUE(filesBelow(home).empty()) << "the install wrote in the home itself";
}

}  // namespace

// ---------------------------------------------------- every format alike

namespace {

// The plug-in this build made in another format, or the one $variable
// names; empty when the build made none.
std::string underTest(const char* variable, const char* built) {
    const char* env = std::getenv(variable);
    return env && *env ? env : built;
}
std::string lv2BundleUnderTest() { return underTest("HV_LV2_BUNDLE", HV_LV2_BUNDLE); }
std::string clapFileUnderTest() { return underTest("HV_CLAP_MODULE", HV_CLAP_FILE); }

#define REQUIRE_LV2_BUNDLE()                                                          \
    if (lv2BundleUnderTest().empty()) GTEST_SKIP() << "this build makes no LV2 bundle"
#define REQUIRE_CLAP_FILE()                                                           \
    if (clapFileUnderTest().empty()) GTEST_SKIP() << "this build makes no CLAP module"

// A format's module as the host is given it: the VST 3 bundle, the .clap,
// the LV2 bundle with the slash a shell's completion leaves.
struct Format {
    const char* name;
    std::string (*module)();  // empty when the build made none
};

const Format vst3Format = {"VST3", [] { return hv_test::bundleUnderTest(); }};
const Format clapFormat = {"CLAP", [] { return clapFileUnderTest(); }};
const Format lv2Format = {"LV2", [] { return lv2BundleUnderTest().empty() ? std::string() : lv2BundleUnderTest() + "/"; }};

#define REQUIRE_MODULE(format) \
    if ((format).module().empty()) GTEST_SKIP() << "this build makes no " << (format).name << " module"

class EveryFormat : public HostTest, public ::testing::WithParamInterface<Format> {};
class OtherFormat : public EveryFormat {};  // held to the VST 3 bundle
void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

// The first sample that differs, or the length when none does.
size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    // Vectors of unequal length are compared as far as the shorter one reaches, so a result equal
    // to that length does not prove the two equal. differing() is the check for equality; this one
    // tells where to look.
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return i;
    return n;
}

}  // namespace

// A value outside the Cutoff's range, or no number, or no parameter of the
// plug-in, is refused in every format with the same message before anything
// is loaded, rendered or written.
TEST_P(EveryFormat, ValuesOutsideTheRangeAreRefusedBeforeRendering) {
    const Format& format = GetParam();
    REQUIRE_MODULE(format);
    const std::string module = format.module(), in = path("in.wav"), out = path("work/out.wav");
    writeWav("in.wav", testSignal(4800), 48000);
    ASSERT_EQ(mkdir(path("work").c_str(), 0755), 0);
    auto outside = [](const std::string& typed) {
        return std::vector<std::string>{"Cutoff " + typed + " Hz is outside the parameter's range", "expected 20 .. 20000 Hz"};
    };
    expectRefusedWritingNothing({
        {{"render", module, in, out, "--set", "Cutoff=19"}, outside("19")},
        {{"render", module, in, out, "--set", "cutoff=20001"}, outside("20001")},
        {{"render", module, in, out, "--set", "Cutoff=-5"}, outside("-5")},
        {{"render", module, in, out, "--set", "Cutoff=1e9"}, outside("1e+09")},
        // A refused value reads as typed, not rounded onto the bound it missed.
        {{"render", module, in, out, "--set", "Cutoff=20000.01"}, outside("20000.01")},
        {{"render", module, in, out, "--set", "Cutoff=inf"}, outside("inf")},
        {{"render", module, in, out, "--set", "Cutoff=nan"}, {"'nan' is not a number", "expected a Cutoff in 20 .. 20000 Hz"}},
        {{"render", module, in, out, "--automate", "Cutoff=0s:300,1s:25000"}, outside("25000")},
        {{"render", module, in, out, "--automate", "Cutoff=0s:300,1s:19.5"}, outside("19.5")},
        {{"render", module, in, out, "--automate", "Cutoff=0s:inf"}, outside("inf")},
        {{"render", module, in, out, "--set", "Resonance=2"}, {"the plug-in has no parameter 'Resonance'"}},
    });
}

// The response measured through another format is the VST 3 bundle's, to
// the last digit, and falls 3 dB at the Cutoff.
TEST_P(OtherFormat, ResponseIsTheVst3Response) {
    const Format& format = GetParam();
    REQUIRE_MODULE(format);
    auto response = [&](const std::string& module, const std::string& csv) {
        return host({"response", module, "--csv", path(csv), "--set", "Cutoff=2000", "--per-octave", "3"});
    };
    ASSERT_EQ(response(hv_test::bundleUnderTest(), "vst3.csv"), 0) << output;
    const std::string vst3Output = output;
    ASSERT_EQ(response(format.module(), "other.csv"), 0) << output;
    EXPECT_EQ(output, vst3Output);
    EXPECT_EQ(readBytes("other.csv"), readBytes("vst3.csv"));
    double f3 = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + output.find("-3 dB at"), "-3 dB at %lf", &f3), 1) << output;
    EXPECT_NEAR(f3, 2000, 60);
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::Values(vst3Format, clapFormat, lv2Format),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Formats, OtherFormat, ::testing::Values(clapFormat, lv2Format),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

namespace {

struct FormatCase {
    const char* name;
    int rate;
    int block;
    std::vector<std::string> values;  // --set / --automate
    bool lv2Only;  // a ramp: a CLAP host draws it linearly in Hz, a VST 3 host in normalized units
};

struct FormatRender {
    Format format;
    FormatCase c;
};
void PrintTo(const FormatRender& r, std::ostream* os) { *os << r.format.name << " " << r.c.name; }

class RendersAsVst3 : public HostTest, public ::testing::WithParamInterface<FormatRender> {};

// Settled on a Cutoff given with --set (CLAP: through params flush before
// the activation), the default, or automated with every step at a block's
// start (the same values in every format); and, through LV2, ramps, whose
// controls at each block's start are the VST 3 host's values there.
std::vector<FormatRender> formatRenders() {
    const FormatCase cases[] = {
        {"settled20", 44100, 512, {"--set", "Cutoff=20"}, false},
        {"settled200", 96000, 32, {"--set", "Cutoff=200"}, false},
        {"settled500", 48000, 1, {"--set", "Cutoff=500"}, false},
        {"default", 48000, 511, {}, false},
        {"settled5000", 96000, 4096, {"--set", "Cutoff=5000"}, false},
        {"settled20000", 48000, 32, {"--set", "Cutoff=20000"}, false},
        {"settled20000at44k", 44100, 32, {"--set", "Cutoff=20000"}, false},
        // 6144 samples = 12 blocks of 512: the step lands on a block's start.
        {"stepAtBlockStart", 48000, 512, {"--automate", "Cutoff=0s:5000,128ms:5000,128ms:150"}, false},
        // 22050 samples = 50 blocks of 441, from a settled start.
        {"stepFromSetting", 44100, 441, {"--set", "Cutoff=3000", "--automate", "Cutoff=0s:12000,0.5s:12000,0.5s:300"},
         false},
        // 6000 and 12000 samples = 16 and 32 blocks of 375.
        {"twoStepsAtBlockStarts", 96000, 375,
         {"--automate", "Cutoff=0s:200,0.0625s:200,0.0625s:8000,0.125s:8000,0.125s:40"}, false},
        {"rampFromSetting", 48000, 64, {"--set", "Cutoff=3000", "--automate", "Cutoff=0s:200,0.2s:8000,0.4s:300"}, true},
        {"rampEverySample", 44100, 1, {"--automate", "Cutoff=0s:20000,0.3s:40"}, true},
        {"rampOddBlocks", 96000, 37, {"--automate", "Cutoff=10ms:400,100ms:12000,150ms:60"}, true},
    };
    std::vector<FormatRender> renders;
    for (const Format& format : {clapFormat, lv2Format})
        for (const FormatCase& c : cases)
            if (!c.lv2Only || std::string(format.name) == "LV2") renders.push_back({format, c});
    return renders;
}

}  // namespace

// The same command through another format's module gives the VST 3 bundle's
// bits.
TEST_P(RendersAsVst3, BitForBit) {
    const Format& format = GetParam().format;
    const FormatCase& c = GetParam().c;
    REQUIRE_MODULE(format);
    std::vector<float> in = testSignal(24000);
    writeWav("in.wav", in, 48000);
    auto render = [&](const std::string& module, const std::string& out) {
        std::vector<std::string> args = {"render", module, path("in.wav"), path(out), "--rate", std::to_string(c.rate),
                                         "--block", std::to_string(c.block)};
        args.insert(args.end(), c.values.begin(), c.values.end());
        return host(args);
    };
    ASSERT_EQ(render(hv_test::bundleUnderTest(), "vst3.wav"), 0) << output;
    ASSERT_EQ(render(format.module(), "other.wav"), 0) << output;
    int rate = 0;
    std::vector<float> other = readWav("other.wav", &rate), vst3 = readWav("vst3.wav");
    EXPECT_EQ(rate, c.rate);
    ASSERT_EQ(other.size(), in.size());
    EXPECT_EQ(differing(other, vst3), 0u) << "of " << in.size() << " samples, the first at "
                                          << firstDifference(other, vst3);
    EXPECT_GT(differing(other, in), in.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, RendersAsVst3, ::testing::ValuesIn(formatRenders()),
                         [](const ::testing::TestParamInfo<FormatRender>& info) {
                             return std::string(info.param.format.name) + "_" + info.param.c.name;
                         });

// ------------------------------------------------------------------ LV2

// info reads the bundle as a host's scan does: the plug-in, the Cutoff by
// its name and symbol with unit, range, law and default, every factory
// preset by its label with its value.
TEST_F(HostTest, Lv2InfoListsTheCutoffAndThePresets) {
    REQUIRE_LV2_BUNDLE();
    ASSERT_EQ(host({"info", lv2BundleUnderTest()}), 0) << output;
    // The list pins the number of presets, so a preset added to the LV2 bundle needs the count
    // changed here. Several texts carry their line break and leading spaces, which ties the value
    // to the end of its line: a range with something added behind it would not match.
    for (const char* expected :
         {"plug-in: https://", "  name:    Halvane 1st-order lowpass example\n", "lv2:LowpassPlugin",
          "  required features: none\n", "  ports: 3\n", " audio input \"Input\" (symbol in)\n",
          " audio output \"Output\" (symbol out)\n", " control input \"Cutoff\" (symbol cutoff) [Hz]\n",
          "      default: 1000 Hz\n      range:   20 .. 20000 Hz, logarithmic\n", "  presets: 4\n",
          "  instantiates at 48000 Hz: yes\n"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
    for (const auto& name : filesBelow(HV_FACTORY_PRESETS_DIR)) {
        // The label of an LV2 preset is the file name of the factory preset without its ending, so
        // Warm Tape.vstpreset is looked for as Warm Tape. The names come from the folder, so a new
        // file there is expected in the bundle as well.
        std::string label = name.substr(0, name.size() - std::string(".vstpreset").size());
        EXPECT_NE(output.find("    \"" + label + "\": cutoff "), std::string::npos) << label << "\n" << output;
    }
}

// Each LV2 preset, picked by its label, renders as the .vstpreset of that
// name through the VST 3 bundle.
TEST_F(HostTest, Lv2PresetByLabelRendersAsTheVstpreset) {
    REQUIRE_LV2_BUNDLE();
    writeWav("in.wav", testSignal(9600), 48000);
    std::set<std::string> names = filesBelow(HV_FACTORY_PRESETS_DIR);
    ASSERT_GE(names.size(), 3u);
    // Collects whole renders, so identical ones fall together. If a label were accepted but had no
    // effect, all renders would be alike and the set would end up with one element instead of one
    // per preset.
    std::set<std::vector<float>> renders;
    for (const auto& name : names) {
        std::string label = name.substr(0, name.size() - std::string(".vstpreset").size());
        std::string file = std::string(HV_FACTORY_PRESETS_DIR) + "/" + name;
        ASSERT_EQ(host({"render", lv2BundleUnderTest(), path("in.wav"), path("lv2.wav"), "--preset", label}), 0)
            << output;
        ASSERT_EQ(host({"render", hv_test::bundleUnderTest(), path("in.wav"), path("vst3.wav"), "--preset", file}), 0)
            << output;
        std::vector<float> lv2 = readWav("lv2.wav");
        EXPECT_EQ(differing(lv2, readWav("vst3.wav")), 0u) << label;
        renders.insert(lv2);
    }
    EXPECT_EQ(renders.size(), names.size()) << "two presets render alike: the label picked none";
}

// What the LV2 side cannot do is refused before anything is rendered or
// written, saying what was expected.
TEST_F(HostTest, Lv2MistakesAreRefusedBeforeRendering) {
    REQUIRE_LV2_BUNDLE();
    std::string bundle = lv2BundleUnderTest();
    std::string in = path("in.wav"), out = path("work/out.wav");
    writeWav("in.wav", testSignal(4800), 48000);
    ASSERT_EQ(mkdir(path("work").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("bare.lv2").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("empty.lv2").c_str(), 0755), 0);
    writeText(path("empty.lv2/manifest.ttl"), "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n");
    ASSERT_EQ(mkdir(path("nomodule.lv2").c_str(), 0755), 0);
    writeText(path("nomodule.lv2/manifest.ttl"),
              "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
              "<urn:hv:nomodule> a lv2:Plugin ; lv2:binary <gone.so> ; lv2:port [ a lv2:AudioPort , lv2:OutputPort ;"
              " lv2:index 0 ; lv2:symbol \"out\" ; lv2:name \"Out\" ] ; <http://usefulinc.com/ns/doap#name> \"x\" .\n");
    const std::string expectedBundle = "expected a folder NAME.lv2 whose manifest.ttl names the plug-in";
    expectRefusedWritingNothing({
        {{"render", path("bare.lv2"), in, out}, {"bare.lv2 is no LV2 bundle: it has no manifest.ttl", expectedBundle}},
        {{"render", path("empty.lv2"), in, out}, {"empty.lv2 describes no plug-in", expectedBundle}},
        {{"info", path("empty.lv2")}, {"empty.lv2 describes no plug-in", expectedBundle}},
        {{"render", path("missing.lv2"), in, out}, {"missing.lv2: no such file or folder", expectedBundle}},
        {{"render", path("nomodule.lv2"), in, out}, {"gone.so) does not exist", "expected it inside the bundle"}},
        {{"render", bundle, in, out, "--preset", "Bright Sky"},
         {"no preset 'Bright Sky'", "expected the label of one of its presets: \"Old Radio\"", "\"Warm Tape\""}},
        {{"render", bundle, in, out, "--preset", std::string(HV_FACTORY_PRESETS_DIR) + "/Warm Tape.vstpreset"},
         {"expected the label of one of its presets", "a .vstpreset file is for a VST 3 bundle"}},
        {{"render", bundle, in, out, "--class", "urn:hv:nothing"}, {"has no plug-in urn:hv:nothing", "it describes: https://"}},
        {{"render", bundle, in, out, "--state-out", path("work/state.bin")},
         {"control ports are its state", "--set", "--preset"}},
        {{"render", bundle, in, out, "--state-in", in}, {"control ports are its state"}},
        {{"preset", "save", bundle, path("work/p.vstpreset")}, {"preset save writes VST 3 presets"}},
    });
}

// ----------------------------------------------------------------- CLAP

// A step inside a block lands on its sample: the .clap in blocks of 512
// equals the VST 3 bundle cut into blocks that start at that sample, and
// differs from the VST 3 render in the same blocks (which takes the step at
// the next block's start) only from that sample on. At 32 kHz 0.03125 s is
// sample 1000, inside the second block of 512.
TEST_F(HostTest, ClapStepInsideABlockLandsOnItsSample) {
    REQUIRE_CLAP_FILE();
    std::vector<float> in = testSignal(24000);
    writeWav("in.wav", in, 48000);
    const std::string automate = "Cutoff=0s:500,0.03125s:500,0.03125s:4000";
    auto render = [&](const std::string& plugin, int block, const std::string& out) {
        return host({"render", plugin, path("in.wav"), path(out), "--rate", "32000", "--block", std::to_string(block),
                     "--automate", automate});
    };
    ASSERT_EQ(render(clapFileUnderTest(), 512, "clap.wav"), 0) << output;
    std::vector<float> clap = readWav("clap.wav");
    // Each of these sizes divides 1000 evenly (1, 2, 5, 8 and 125 blocks), so one block starts
    // exactly at sample 1000 and the VST 3 bundle can take the step there. That these five renders
    // all equal the one .clap render also shows that the block size itself has no influence.
    for (int block : {1000, 500, 200, 125, 8}) {
        ASSERT_EQ(render(hv_test::bundleUnderTest(), block, "vst3.wav"), 0) << output;
        std::vector<float> vst3 = readWav("vst3.wav");
        EXPECT_EQ(differing(clap, vst3), 0u) << "VST 3 in blocks of " << block << ", first at "
                                             << firstDifference(clap, vst3);
    }
    ASSERT_EQ(render(hv_test::bundleUnderTest(), 512, "vst3.wav"), 0) << output;
    std::vector<float> late = readWav("vst3.wav");
    // In blocks of 512, sample 1000 lies in the block from 512 to 1023, so the VST 3 render takes
    // the step at 1024, 24 samples late. The first difference must therefore be sample 1000
    // exactly; an earlier one would mean that the two differ for some other reason.
    EXPECT_EQ(firstDifference(clap, late), 1000u);
    EXPECT_GT(differing(clap, late), 10u);
}

// info lists what a CLAP host's scan reads: the entry, the factory's two
// plug-ins (the mono one first, then the stereo variant), their ports and
// the Cutoff with its range, default and text.
TEST_F(HostTest, ClapInfoListsTheCutoff) {
    REQUIRE_CLAP_FILE();
    ASSERT_EQ(host({"info", clapFileUnderTest()}), 0) << output;
    for (const char* expected :
         {"entry:   clap_entry, CLAP 1.", "factory: clap.plugin-factory, 2 plug-ins\n",
          "plug-in: example.kelvaron.hv_example_fx_lp1\n", "  name:        Halvane 1st-order lowpass example\n",
          "  features:    audio-effect filter mono\n", "\"Input\" (id 0), 1 channel, mono, main, in place with 0\n",
          "plug-in: example.kelvaron.hv_example_fx_lp1_stereo\n",
          "  name:        Halvane 1st-order lowpass example (stereo)\n", "  features:    audio-effect filter stereo\n",
          "\"Input\" (id 0), 2 channels, stereo, main, in place with 0\n",
          "\"Output\" (id 0), 2 channels, stereo, main, in place with 0\n",
          "\"Output\" (id 0), 1 channel, mono, main, in place with 0\n",
          "    \"Cutoff\" (id 1784049613, 0x6a566fcd) [Hz]\n      flags:   automatable\n"
          "      range:   20 .. 20000 Hz\n      default: 1000 Hz, text \"1000.00 Hz\"\n",
          "  state: yes\n", "  activates at 48000 Hz: yes\n",
          "factory: clap.preset-discovery-factory/2, 1 preset provider\n",
          "  location: \"Factory presets\", built into the plug-in, factory content\n", "  presets: 4\n",
          "    \"Warm Tape\" (load key warm-tape, factory content): Cutoff 3500.00 Hz\n"})
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
    for (const auto& name : filesBelow(HV_FACTORY_PRESETS_DIR)) {
        std::string label = name.substr(0, name.size() - std::string(".vstpreset").size());
        EXPECT_NE(output.find("    \"" + label + "\" (load key "), std::string::npos) << label << "\n" << output;
    }
}

// The state is the VST 3 bundle's 4 bytes both ways, and each factory
// preset, picked by name from what the module's preset-discovery factory
// reports, renders as the .vstpreset of that name through the VST 3 bundle
// and as the preset of that label through the LV2 bundle.
TEST_F(HostTest, ClapStateAndPresetsAreTheVst3AndLv2Bits) {
    REQUIRE_CLAP_FILE();
    writeWav("in.wav", testSignal(9600), 48000);
    const std::string clap = clapFileUnderTest(), vst3 = hv_test::bundleUnderTest();
    ASSERT_EQ(host({"render", clap, path("in.wav"), path("a.wav"), "--set", "Cutoff=500", "--state-out", path("c.bin")}), 0)
        << output;
    ASSERT_EQ(host({"render", vst3, path("in.wav"), path("b.wav"), "--set", "Cutoff=500", "--state-out", path("v.bin")}), 0)
        << output;
    EXPECT_EQ(readBytes("c.bin"), (std::vector<uint8_t>{0x00, 0x00, 0xFA, 0x43}));
    EXPECT_EQ(readBytes("c.bin"), readBytes("v.bin"));
    EXPECT_EQ(differing(readWav("a.wav"), readWav("b.wav")), 0u);
    ASSERT_EQ(host({"render", clap, path("in.wav"), path("c.wav"), "--state-in", path("v.bin")}), 0) << output;
    EXPECT_EQ(differing(readWav("c.wav"), readWav("b.wav")), 0u);

    std::set<std::string> names = filesBelow(HV_FACTORY_PRESETS_DIR);
    ASSERT_GE(names.size(), 3u);
    std::set<std::vector<float>> renders;
    for (const auto& name : names) {
        std::string file = std::string(HV_FACTORY_PRESETS_DIR) + "/" + name;
        std::string label = name.substr(0, name.size() - std::string(".vstpreset").size());
        ASSERT_EQ(host({"render", clap, path("in.wav"), path("c.wav"), "--preset", label}), 0) << output;
        ASSERT_EQ(host({"render", vst3, path("in.wav"), path("v.wav"), "--preset", file}), 0) << output;
        std::vector<float> c = readWav("c.wav");
        EXPECT_EQ(differing(c, readWav("v.wav")), 0u) << name;
        if (!lv2BundleUnderTest().empty()) {
            ASSERT_EQ(host({"render", lv2BundleUnderTest(), path("in.wav"), path("l.wav"), "--preset", label}), 0)
                << output;
            EXPECT_EQ(differing(c, readWav("l.wav")), 0u) << label;
        }
        renders.insert(c);
    }
    EXPECT_EQ(renders.size(), names.size()) << "two presets render alike: the name picked none";
}

// The probe plays its Level: automation reaches it as value events at their
// own samples, breakpoints inside blocks included. At 1000 Hz a breakpoint
// at t s is sample 1000 t.
TEST_F(HostTest, ClapProbeSeesEachEventAtItsSample) {
    std::vector<float> out = renderAutomatedProbe(HV_CLAP_PROBE);
    ASSERT_EQ(out.size(), (size_t)automatedSamples);
    for (int i = 0; i <= 100; i++) ASSERT_EQ(out[(size_t)i], 0.0f) << i;
    // 500 = 7 * 64 + 52: the block's start value holds up to sample 499,
    // the breakpoint's from 500 on; likewise 600 = 9 * 64 + 24.
    EXPECT_EQ(out[499], (float)automatedLevel(448));
    EXPECT_EQ(out[500], 1.0f);
    EXPECT_EQ(out[599], (float)automatedLevel(576));
    EXPECT_EQ(out[600], 0.5f);
    // Every block that moves starts and ends on the curve, its last sample
    // included (an event at the block's last sample).
    expectBlocksStartAndEndOnTheCurve(out);
    for (int i = 601; i < automatedSamples; i++) ASSERT_EQ(out[(size_t)i], 0.5f) << i;
}

// A callback asked for from process is answered on the main thread before
// the next block: the probe's output counts the answers, block by block.
TEST_F(HostTest, ClapProbeCallbackIsAnsweredOnTheMainThread) {
    writeWav("zeros.wav", std::vector<float>(1000, 0.0f), 1000);
    ASSERT_EQ(host({"render", HV_CLAP_PROBE, path("zeros.wav"), path("out.wav"), "--block", "100", "--class",
                    "hv.probe.callback"}),
              0)
        << output;
    std::vector<float> out = readWav("out.wav");
    ASSERT_EQ(out.size(), 1000u);
    // The integer division gives the number of the block: 0 for the first 100 samples, 1 for the
    // next, up to 9. The first block shows 0 because no callback has been answered yet. An answer
    // that came a block late or was given twice would shift the count from there on.
    for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], (float)(i / 100)) << i;
}

// What the CLAP side cannot do, and rules the plug-in breaks, are refused
// with a message, and nothing is written.
TEST_F(HostTest, ClapMistakesAreRefused) {
    REQUIRE_CLAP_FILE();
    const std::string clap = clapFileUnderTest();
    std::string in = path("in.wav"), out = path("work/out.wav");
    writeWav("in.wav", testSignal(4800), 48000);
    ASSERT_EQ(mkdir(path("work").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("folder.clap").c_str(), 0755), 0);
    writeText(path("text.clap"), "not a module\n");
    ASSERT_EQ(shell("cp " + quote(LoadedModule::moduleFileOf(hv_test::bundleUnderTest())) + " " + quote(path("vst3.clap"))),
              0);
    std::ofstream(path("bad.bin"), std::ios::binary) << "abc";
    const std::string expected = "expected a CLAP module: a shared library NAME.clap exporting clap_entry";
    expectRefusedWritingNothing({
        {{"render", path("text.clap"), in, out}, {"text.clap is no CLAP module: it does not load", expected}},
        {{"info", path("text.clap")}, {"text.clap is no CLAP module", expected}},
        {{"render", path("vst3.clap"), in, out}, {"vst3.clap is no CLAP module: it exports no clap_entry", expected}},
        {{"render", path("folder.clap"), in, out}, {"folder.clap is a folder; on this system a .clap is a file"}},
        {{"render", path("missing.clap"), in, out}, {"missing.clap: no such file or folder", expected}},
        {{"render", clap, in, out, "--class", "com.example.nothing"},
         {"has no plug-in com.example.nothing; it offers: example.kelvaron.hv_example_fx_lp1"}},
        {{"render", clap, in, out, "--state-in", path("bad.bin")}, {"the plug-in refused the state (3 bytes)"}},
        {{"preset", "save", clap, path("work/p.vstpreset")}, {"preset save writes VST 3 presets", "--state-out"}},
        {{"render", clap, in, out, "--preset", "Bright Sky"},
         {"no preset 'Bright Sky'", "expected the name of one of its presets: \"Soften Highs\"", "\"Warm Tape\""}},
        {{"render", clap, in, out, "--preset", "warm tape"}, {"no preset 'warm tape'"}},
        {{"render", clap, in, out, "--preset", std::string(HV_FACTORY_PRESETS_DIR) + "/Warm Tape.vstpreset"},
         {"expected the name of one of its presets", "a .vstpreset file is for a VST 3 bundle"}},
        {{"render", HV_CLAP_PROBE, in, out, "--preset", "Warm Tape"}, {"no preset 'Warm Tape'", "(it has none)"}},
        {{"render", HV_CLAP_PROBE, in, out, "--class", "hv.probe.rescan"},
         {"broke a CLAP rule: params rescan from the audio thread (process); it belongs on the main thread"}},
        {{"render", HV_CLAP_PROBE, in, out, "--class", "hv.probe.create"},
         {"broke a CLAP rule: get_extension during create_plugin"}},
    });
}

// A module of another CPU, in every format, is named as such before the
// system's loader gets to mislead ("No such file", "refused the rate"):
// copies of the built modules with the ELF header's machine changed.
TEST_F(HostTest, ModulesOfAnotherCpuAreNamedSo) {
    const std::string module = LoadedModule::moduleFileOf(hv_test::bundleUnderTest());
    std::vector<uint8_t> elf;
    {
        std::ifstream f(module, std::ios::binary);
        elf.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(elf.size(), 20u);
    ASSERT_EQ(elf[5], 1) << "a little-endian module";
    const unsigned ours = elf[18] | elf[19] << 8;
    ASSERT_TRUE(ours == 62 || ours == 183) << "machine " << ours;
    const unsigned foreign = ours == 62 ? 183 : 62;
    auto cpuName = [](unsigned machine) { return machine == 62 ? "x86-64" : "AArch64"; };
    const std::string named = std::string("built for ") + cpuName(foreign) + "; this host runs " + cpuName(ours);
    auto writeForeign = [&](const std::string& from, const std::string& to) {
        std::ifstream f(from, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 20u) << from;
        bytes[18] = (uint8_t)(foreign & 0xFF);
        bytes[19] = (uint8_t)(foreign >> 8);
        std::ofstream(to, std::ios::binary | std::ios::trunc).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    };
    writeWav("in.wav", testSignal(480), 48000);
    const std::string in = path("in.wav"), out = path("out.wav");
    const std::string folder = path("foreign.vst3/Contents/" + module.substr(module.rfind("/Contents/") + 10));
    ASSERT_EQ(system(("mkdir -p " + quote(folder.substr(0, folder.rfind('/')))).c_str()), 0);
    writeForeign(module, folder.substr(0, folder.rfind('/')) + "/foreign.so");
    writeForeign(module, path("bare.so"));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    std::vector<Case> cases = {
        {{"render", path("bare.so"), in, out}, "cannot load the module " + path("bare.so") + ": it is " + named},
        {{"info", path("foreign.vst3")}, "it is " + named},
    };
    if (!lv2BundleUnderTest().empty()) {
        ASSERT_EQ(shell("cp -R " + quote(lv2BundleUnderTest()) + " " + quote(path("foreign.lv2"))), 0) << output;
        for (const auto& file : filesBelow(path("foreign.lv2")))
            if (file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0)
                writeForeign(path("foreign.lv2/" + file), path("foreign.lv2/" + file));
        cases.push_back({{"render", path("foreign.lv2"), in, out}, "foreign.lv2 cannot load here: its module "});
        cases.push_back({{"info", path("foreign.lv2")}, "is " + named});
    }
    if (!clapFileUnderTest().empty()) {
        writeForeign(clapFileUnderTest(), path("foreign.clap"));
        cases.push_back({{"render", path("foreign.clap"), in, out}, "foreign.clap cannot load here: it is " + named});
    }
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += " " + a;
        EXPECT_EQ(host(c.args), 1) << line << ": " << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << line << "\nexpected '" << c.message << "' in: " << output;
        EXPECT_NE(output.find(named), std::string::npos) << line << ": " << output;
        EXPECT_EQ(output.find("No such file"), std::string::npos) << line << ": " << output;
        EXPECT_EQ(output.find("refused"), std::string::npos) << line << ": " << output;
    }
}

// ----------------------------------------------------------------- find

// Each format's bundle where that format's hosts look, in folders of the
// test's own: find lists all three by the plug-in's name, takes VST3_PATH
// and LV2_PATH in place of their folders and CLAP_PATH beside the CLAP ones
// (subfolders included), and fails on a name nobody has. Only CLAP's standard /usr/lib/clap is the
// machine's, and what a module there does cannot reach this verdict: it is
// asked in a child process.
TEST_F(HostTest, FindListsEveryFormatWhereItsHostsLook) {
    REQUIRE_CLAP_FILE();
    REQUIRE_LV2_BUNDLE();
    const std::string name = "Halvane 1st-order lowpass example";
    const std::string home = path("home"), extra = path("extra clap");
    ASSERT_EQ(shell("mkdir -p " + quote(home + "/.vst3") + " " + quote(home + "/.lv2") + " " + quote(home + "/.clap") +
                    " " + quote(extra) + " && cp -R " + quote(hv_test::bundleUnderTest()) + " " +
                    quote(home + "/.vst3/hv_example_fx_lp1.vst3") + " && cp -R " + quote(lv2BundleUnderTest()) + " " +
                    quote(home + "/.lv2/") + " && cp " + quote(clapFileUnderTest()) + " " + quote(home + "/.clap/") +
                    " && cp " + quote(clapFileUnderTest()) + " " + quote(extra + "/other.clap") + " && mkdir -p " +
                    quote(extra + "/a folder/below") + " && cp " + quote(clapFileUnderTest()) + " " +
                    quote(extra + "/a folder/below/deeper.clap")),
              0)
        << output;
    const std::string find = quote(HV_HOST_EXE) + " find " + quote(name) + " 2>/dev/null";
    const std::string clean = "env -u CLAP_PATH HOME=" + quote(home) + " VST3_PATH=" + quote(home + "/.vst3") +
                              " LV2_PATH=" + quote(home + "/.lv2") + " ";

    ASSERT_EQ(shell(clean + find), 0) << output;
    EXPECT_NE(output.find("CLAP\t" + name + "\t" + home + "/.clap/hv_example_fx_lp1.clap\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("LV2\t" + name + "\t" + home + "/.lv2/hv_example_fx_lp1.lv2\n"), std::string::npos) << output;
    EXPECT_NE(output.find("VST 3\t" + name + "\t" + home + "/.vst3/hv_example_fx_lp1.vst3\n"), std::string::npos)
        << output;

    ASSERT_EQ(shell(clean + "VST3_PATH=" + quote(path("nowhere")) + " LV2_PATH=" + quote(path("nowhere")) +
                    " CLAP_PATH=" + quote(extra) + " " + find),
              0)
        << output;
    EXPECT_EQ(output.find("LV2\t"), std::string::npos) << output;
    EXPECT_EQ(output.find("VST 3\t"), std::string::npos) << output;
    EXPECT_NE(output.find("CLAP\t" + name + "\t" + home + "/.clap/hv_example_fx_lp1.clap\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("CLAP\t" + name + "\t" + extra + "/other.clap\n"), std::string::npos) << output;
    // CLAP's hosts search the folders' subfolders too.
    EXPECT_NE(output.find("CLAP\t" + name + "\t" + extra + "/a folder/below/deeper.clap\n"), std::string::npos)
        << output;

    EXPECT_EQ(shell(clean + quote(HV_HOST_EXE) + " find 'No such plug-in'"), 1);
    EXPECT_NE(output.find("no plug-in whose name contains 'No such plug-in'"), std::string::npos) << output;
}

namespace {

// find over folders of the test's own, with its standard output and error
// kept apart.
struct FindRun {
    int status = -1;
    std::string out, err;
};

std::string readText(const std::string& file) {
    std::ifstream f(file);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

class FindTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        if (HasFatalFailure()) return;
        ours = path("ours");
        ASSERT_EQ(shell("mkdir -p " + quote(ours + "/vst3") + " " + quote(ours + "/lv2") + " " + quote(ours + "/clap") +
                        " && cp -R " + quote(hv_test::bundleUnderTest()) + " " + quote(ours + "/vst3/") +
                        (lv2BundleUnderTest().empty() ? "" : " && cp -R " + quote(lv2BundleUnderTest()) + " " + quote(ours + "/lv2/")) +
                        (clapFileUnderTest().empty() ? "" : " && cp " + quote(clapFileUnderTest()) + " " + quote(ours + "/clap/"))),
                  0)
            << output;
    }
    // VST3_PATH, LV2_PATH and CLAP_PATH hold `folders` (each a folder
    // below which vst3/, lv2/ and clap/ are); HOME is empty. Only CLAP's
    // /usr/lib/clap is the machine's; its modules are asked in children.
    FindRun find(const std::vector<std::string>& folders, const std::vector<std::string>& args) {
        std::string vst3, lv2, clap;
        for (const std::string& f : folders) {
            vst3 += (vst3.empty() ? "" : ":") + f + "/vst3";
            lv2 += (lv2.empty() ? "" : ":") + f + "/lv2";
            clap += (clap.empty() ? "" : ":") + f + "/clap";
        }
        std::string command = "mkdir -p " + quote(path("empty home")) + " && HOME=" + quote(path("empty home")) +
                              " VST3_PATH=" + quote(vst3) + " LV2_PATH=" + quote(lv2) + " CLAP_PATH=" + quote(clap) +
                              " " + quote(HV_HOST_EXE) + " find";
        for (const std::string& a : args) command += " " + quote(a);
        FindRun run;
        int status = std::system((command + " >" + quote(path("find.out")) + " 2>" + quote(path("find.err"))).c_str());
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = readText(path("find.out"));
        run.err = readText(path("find.err"));
        return run;
    }
    std::string ours;
};

// Our bundles beside a bad module of every fault in each format that loads
// code, and LV2 bundles whose module would crash: find finishes, lists ours
// in every format and what the misbehaving modules answered, names each bad
// module on standard error with what it did, and keeps standard output to
// its list. LV2 bundles are read from their Turtle alone, every plug-in of
// one of two; a dynamic manifest, which only its module could read, is
// named and not run.
TEST_F(FindTest, NamesEveryModuleThatMisbehavesAndListsTheRest) {
    REQUIRE_CLAP_FILE();
    REQUIRE_LV2_BUNDLE();
    const std::string bad = HV_BAD_MODULES;
    FindRun run = find({ours, bad}, {});
    EXPECT_EQ(run.status, 0) << run.out << run.err;

    struct Listed {
        const char* format;
        std::string name, path;
    };
    const std::string name = "Halvane 1st-order lowpass example";
    const std::vector<Listed> listed = {
        {"VST 3", name, ours + "/vst3/hv_example_fx_lp1.vst3"},
        {"LV2", name, ours + "/lv2/hv_example_fx_lp1.lv2"},
        {"CLAP", name, ours + "/clap/hv_example_fx_lp1.clap"},
        {"VST 3", "Bad vst3 module: print", bad + "/vst3/print.vst3"},
        {"VST 3", "Bad vst3 module: leak", bad + "/vst3/leak.vst3"},
        {"CLAP", "Bad clap module: print", bad + "/clap/print.clap"},
        {"CLAP", "Bad clap module: leak", bad + "/clap/leak.clap"},
        {"VST 3", "Described \"Crasher\" \u00e9t\u00e9 \U0001F3B8", bad + "/vst3/described-crasher.vst3"},
        {"VST 3", "Described Crasher, the second", bad + "/vst3/described-crasher.vst3"},
        {"VST 3", "Behind an unreadable moduleinfo.json", bad + "/vst3/unreadable-moduleinfo.vst3"},
        {"LV2", "Crashing Pair Alpha", bad + "/lv2/crashing-pair.lv2"},
        {"LV2", "Crashing Pair Beta", bad + "/lv2/crashing-pair.lv2"},
    };
    for (const Listed& l : listed) {
        const std::string line = std::string(l.format) + "\t" + l.name + "\t" + l.path + "\n";
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "in:\n" << run.out;
    }

    struct Fault {
        std::string path, what;
    };
    const std::vector<Fault> faults = {
        {bad + "/vst3/crash-at-load.vst3", "crashed while scanning: SIGSEGV"},
        {bad + "/vst3/crash-in-factory.vst3", "crashed while scanning: SIGSEGV"},
        {bad + "/vst3/hang.vst3", "no answer in 10 s"},
        {bad + "/vst3/print.vst3", "wrote to its standard output while scanning"},
        {bad + "/vst3/leak.vst3", "leaked "},
        {bad + "/clap/crash-at-load.clap", "crashed while scanning: SIGSEGV"},
        {bad + "/clap/crash-in-factory.clap", "crashed while scanning: SIGSEGV"},
        {bad + "/clap/hang.clap", "no answer in 10 s"},
        {bad + "/clap/print.clap", "wrote to its standard output while scanning"},
        {bad + "/clap/leak.clap", "leaked "},
        {bad + "/lv2/dynamic-manifest.lv2", "its manifest.ttl names a dynamic manifest"},
        {bad + "/vst3/unreadable-moduleinfo.vst3",
         "its Contents/Resources/moduleinfo.json is unreadable ("},
    };
    for (const Fault& f : faults) {
        const std::string line = "plughost: " + f.path + ": " + f.what;
        EXPECT_NE(run.err.find(line), std::string::npos) << line << " in:\n" << run.err;
    }
    // The leak is the 256 KiB each call takes, not the loader's bookkeeping.
    size_t at = run.err.find(bad + "/vst3/leak.vst3: leaked ");
    ASSERT_NE(at, std::string::npos) << run.err;
    EXPECT_GE(std::atol(run.err.c_str() + at + bad.size() + std::strlen("/vst3/leak.vst3: leaked ")), 256 * 1024)
        << run.err;
    // Ours and the well-behaved plug-ins load quietly; a bundle described
    // by its moduleinfo.json is not loaded (its module would crash), and
    // its controller is no plug-in.
    EXPECT_EQ(run.err.find(ours), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("described-crasher"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Described Crasher Controller"), std::string::npos) << run.out;

    // Standard output is the list and nothing else: no module's words.
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        const std::string format = line.substr(0, tab1);
        EXPECT_TRUE(format == "VST 3" || format == "LV2" || format == "CLAP") << line;
        EXPECT_TRUE(tab1 != std::string::npos && tab2 != std::string::npos && tab2 > tab1 + 1 &&
                    line.find('\t', tab2 + 1) == std::string::npos && line[tab2 + 1] == '/')
            << line;
    }
    EXPECT_EQ(run.out.find("bad module: a message"), std::string::npos) << run.out;
}

// find NAME keeps the plug-ins whose name contains NAME, in any case, and
// fails, saying so, when there is none.
TEST_F(FindTest, NameMatchesAnyPartInAnyCase) {
    REQUIRE_CLAP_FILE();
    REQUIRE_LV2_BUNDLE();
    // Only the LV2 fixtures of the bad ones: nothing here has to be loaded
    // but our CLAP module.
    const std::string lv2Only = path("lv2 only");
    ASSERT_EQ(shell("mkdir -p " + quote(lv2Only) + " && cp -R " + quote(std::string(HV_BAD_MODULES) + "/lv2") + " " +
                    quote(lv2Only + "/")),
              0)
        << output;
    struct Case {
        std::string wanted;
        int status;
        std::vector<std::string> names;  // every name listed, in order
    };
    // The CLAP module and the LV2 bundle hold the stereo variant too.
    const std::string name = "Halvane 1st-order lowpass example", stereo = name + " (stereo)";
    const std::vector<Case> cases = {
        {"", 0, {name, stereo, name, stereo, "Crashing Pair Alpha", "Crashing Pair Beta", name}},
        {"LOWPASS EXAMPLE", 0, {name, stereo, name, stereo, name}},
        {"halvane 1st-order lowpass example", 0, {name, stereo, name, stereo, name}},
        {"(STEREO)", 0, {stereo, stereo}},
        {"pair b", 0, {"Crashing Pair Beta"}},
        {"crashing pair", 0, {"Crashing Pair Alpha", "Crashing Pair Beta"}},
        {"no plug-in is called so: 7f3a", 1, {}},
    };
    for (const Case& c : cases) {
        FindRun run = c.wanted.empty() ? find({ours, lv2Only}, {}) : find({ours, lv2Only}, {c.wanted});
        EXPECT_EQ(run.status, c.status) << c.wanted << "\n" << run.out << run.err;
        // CLAP's standard folders are searched too: what the machine has
        // there is no part of the verdict.
        std::vector<std::string> names;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
            if (line.compare(tab2 + 1, dir.size() + 1, dir + "/") == 0)
                names.push_back(line.substr(tab1 + 1, tab2 - tab1 - 1));
        }
        EXPECT_EQ(names, c.names) << "find '" << c.wanted << "':\n" << run.out;
        if (c.status != 0)
            EXPECT_NE(run.err.find("no plug-in whose name contains '" + c.wanted + "' where the hosts look"),
                      std::string::npos)
                << run.err;
    }
}

// The time a module has to answer is a number of seconds, or find runs
// nothing.
TEST_F(FindTest, RefusesATimeLimitThatIsNoNumberOfSeconds) {
    for (const char* limit : {"0", "-1", "ten", "1e9", "nan", ""}) {
        FindRun run = find({ours}, {"--timeout", limit});
        EXPECT_EQ(run.status, 2) << limit << "\n" << run.out << run.err;
        EXPECT_EQ(run.out, "") << limit;
        EXPECT_NE(run.err.find("--timeout: not a number of seconds"), std::string::npos) << limit << "\n" << run.err;
    }
    FindRun run = find({ours}, {"--timeout", "0.5", "lowpass"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

// ------------------------------------------------------------------ stereo

namespace {

// A format that offers the stereo plug-in, and the id render chooses it by.
struct StereoFormat {
    Format format;
    const char* id;
};
void PrintTo(const StereoFormat& f, std::ostream* os) { *os << f.format.name; }

class StereoRender : public HostTest, public ::testing::WithParamInterface<StereoFormat> {};

}  // namespace

// A stereo file through the stereo plug-in comes out stereo, each channel
// the mono plug-in's render of that channel of the file: with a held
// cutoff, under automation, and with a preset.
TEST_P(StereoRender, AStereoFileRendersWholeEachChannelAsTheMonoPlugin) {
    REQUIRE_MODULE(GetParam().format);
    const std::string module = GetParam().format.module();
    ASSERT_EQ(host({"generate", path("in.wav"), "--seconds", "0.5", "--channels", "2"}), 0) << output;
    const std::vector<std::vector<std::string>> settings = {
        {"--set", "Cutoff=300"}, {"--automate", "Cutoff=0:200,0.2:8000,0.4:50"}, {"--preset", "Warm Tape"}};
    for (const auto& setting : settings) {
        std::vector<std::string> stereo = {"render", module, path("in.wav"), path("stereo.wav"), "--class",
                                           GetParam().id};
        stereo.insert(stereo.end(), setting.begin(), setting.end());
        ASSERT_EQ(host(stereo), 0) << setting[1] << "\n" << output;
        for (int channel : {1, 2}) {
            std::vector<std::string> mono = {"render", module, path("in.wav"), path("mono.wav"), "--channel",
                                             std::to_string(channel)};
            mono.insert(mono.end(), setting.begin(), setting.end());
            ASSERT_EQ(host(mono), 0) << output;
            MonoAudio got, want, source;
            std::string error;
            ASSERT_TRUE(readMonoAudio(path("stereo.wav"), got, error, channel - 1)) << error;
            ASSERT_TRUE(readMonoAudio(path("mono.wav"), want, error)) << error;
            ASSERT_TRUE(readMonoAudio(path("in.wav"), source, error, channel - 1)) << error;
            EXPECT_EQ(got.sourceChannels, 2);
            EXPECT_EQ(differing(got.samples, want.samples), 0u) << setting[1] << ", channel " << channel;
            EXPECT_GT(differing(got.samples, source.samples), source.samples.size() / 2) << "filtered";
        }
    }
}

// A mono file meeting the stereo plug-in is refused with what it expected;
// a stereo file meeting the mono plug-in renders one channel and says so.
TEST_P(StereoRender, AFileOfOtherChannelsIsRefusedOrNamedClearly) {
    REQUIRE_MODULE(GetParam().format);
    const std::string module = GetParam().format.module();
    ASSERT_EQ(host({"generate", path("mono.wav"), "--seconds", "0.1"}), 0) << output;
    ASSERT_EQ(host({"generate", path("stereo.wav"), "--seconds", "0.1", "--channels", "2"}), 0) << output;
    EXPECT_EQ(host({"render", module, path("mono.wav"), path("out.wav"), "--class", GetParam().id}), 1) << output;
    EXPECT_NE(output.find("mono.wav has 1 channel, but Halvane 1st-order lowpass example (stereo) is a stereo "
                          "plug-in: it expects a stereo file (2 channels)"),
              std::string::npos)
        << output;
    EXPECT_EQ(host({"render", module, path("stereo.wav"), path("out.wav"), "--class", GetParam().id, "--channel", "2"}),
              1)
        << output;
    EXPECT_NE(output.find("--channel picks the channel a mono plug-in renders"), std::string::npos) << output;
    EXPECT_EQ(shell("test -e " + quote(path("out.wav"))), 1) << "nothing written";

    ASSERT_EQ(host({"render", module, path("stereo.wav"), path("out.wav")}), 0) << output;
    EXPECT_NE(output.find("stereo.wav has 2 channels, but Halvane 1st-order lowpass example is a mono plug-in: "
                          "rendering channel 1 only"),
              std::string::npos)
        << output;
    ASSERT_EQ(host({"wavinfo", path("out.wav")}), 0);
    EXPECT_NE(output.find("channels 1\n"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Formats, StereoRender,
                         ::testing::Values(StereoFormat{clapFormat, "example.kelvaron.hv_example_fx_lp1_stereo"},
                                           StereoFormat{lv2Format,
                                                        "https://www.kelvaron.example/plugins/hv_example_fx_lp1_stereo"}),
                         [](const ::testing::TestParamInfo<StereoFormat>& info) {
                             return std::string(info.param.format.name);
                         });
