// The LV2 module as a host sees it: its one entry, and run under the
// mistakes of LV2's own a host can make (ports unconnected or unknown,
// buffers in place, empty and huge blocks, an empty run before the first);
// then the same bits as the VST 3 module for the same blocks and the same
// cutoff at each block's start. What every format shares (rates, controls
// out of range and NaNs, the first block settled) is one table run through
// every module: tests/faces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "host_doubles.h"
#include "lv2_host.h"
#include "stereo_sharings.h"
#include "vst3_render.h"

using namespace hv_test;

namespace {

const float inf = std::numeric_limits<float>::infinity();
const float qnan = std::numeric_limits<float>::quiet_NaN();

// A guard of samples around a buffer: what run must leave alone.
struct Guarded {
    static constexpr int guard = 16;
    static constexpr float untouched = 7.0f;
    explicit Guarded(size_t n) : storage(n + 2 * guard, untouched) {}
    std::vector<float> storage;
    float* data() { return storage.data() + guard; }
    bool guardsIntact() const {
        for (int i = 0; i < guard; i++)
            if (storage[i] != untouched || storage[storage.size() - 1 - i] != untouched) return false;
        return true;
    }
};

}  // namespace

// ------------------------------------------------------------ the entry

// The mono plug-in at index 0, as it always was; the stereo variant at 1,
// its URI the mono one's with the one suffix.
TEST(Lv2Entry, IndexZeroIsTheMonoPluginOneTheStereoAndNoOtherIndexIsAny) {
    LV2_Descriptor_Function entry = lv2DescriptorFunction();
    ASSERT_NE(entry, nullptr);
    const char* const uris[] = {"https://www.kelvaron.example/plugins/hv_example_fx_lp1",
                                "https://www.kelvaron.example/plugins/hv_example_fx_lp1_stereo"};
    for (uint32_t index = 0; index < 2; index++) {
        SCOPED_TRACE(index);
        const LV2_Descriptor* d = entry(index);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->URI, uris[index]);
        EXPECT_EQ(entry(index), d) << "one static descriptor";
        EXPECT_NE(d->instantiate, nullptr);
        EXPECT_NE(d->connect_port, nullptr);
        EXPECT_NE(d->run, nullptr);
        EXPECT_NE(d->cleanup, nullptr);
        ASSERT_NE(d->extension_data, nullptr);
        EXPECT_EQ(d->extension_data("http://lv2plug.in/ns/ext/state#interface"), nullptr) << "no state extension";
    }
    for (uint32_t index : {2u, 3u, 255u, 0x80000000u, 0xFFFFFFFFu}) EXPECT_EQ(entry(index), nullptr) << index;
}

// ------------------------------------------------------ bad inputs, a table

// Each mistake through both plug-ins of the module: the stereo one's right
// channel gets a copy of the left's input, and its output is held to the
// left's bits (Lv2Instance::run); the mono plug-in's render is the
// reference of both.
struct Variant {
    const char* name;
    uint32_t index;  // lv2_descriptor's
};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class Lv2BadInputs : public ::testing::TestWithParam<Variant> {
protected:
    const LV2_Descriptor* descriptor() { return lv2Descriptor(GetParam().index); }
};

// A port left unconnected makes run a no-op: nothing written, no crash.
TEST_P(Lv2BadInputs, AnUnconnectedPortMakesRunDoNothing) {
    std::vector<float> in = noise(256, 1), inRight = noise(256, 2);
    Lv2Instance probe(48000.0, descriptor());
    for (uint32_t missing = 0; missing < probe.portCount(); missing++) {
        Lv2Instance instance(48000.0, descriptor());
        ASSERT_NE(instance.handle, nullptr);
        Guarded out(in.size()), outRight(in.size());
        float cutoff = 500.0f;
        void* const buffers[lv2StereoPorts] = {in.data(), out.data(), &cutoff, inRight.data(), outRight.data()};
        for (uint32_t port = 0; port < instance.portCount(); port++)
            if (port != missing) instance.connect(port, buffers[port]);
        instance.activate();
        instance.runRaw((uint32_t)in.size());
        for (size_t i = 0; i < out.storage.size(); i++) {
            ASSERT_EQ(out.storage[i], Guarded::untouched) << "port " << missing << " unconnected, sample " << i;
            ASSERT_EQ(outRight.storage[i], Guarded::untouched) << "port " << missing << " unconnected, sample " << i;
        }
    }
}

// Unknown indices are ignored: what they point at stays as it was, and the
// known ports keep their buffers.
TEST_P(Lv2BadInputs, UnknownPortsAreIgnored) {
    std::vector<float> in = noise(512, 2);
    float cutoff = 700.0f;
    const std::vector<float> reference = lv2Render(48000.0, in, 512, constantCutoff, &cutoff);

    Lv2Instance instance(48000.0, descriptor());
    instance.cutoff = cutoff;
    Guarded out(in.size());
    float decoy[8];
    for (float& d : decoy) d = 3.0f;
    const uint32_t count = instance.portCount();
    for (uint32_t index : {count, count + 1, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) instance.connect(index, decoy);
    Guarded right(in.size());
    instance.connect(lv2Cutoff, &instance.cutoff);
    instance.connect(lv2In, in.data());
    instance.connect(lv2Out, out.data());
    if (instance.stereo) {
        instance.connect(lv2InRight, in.data());
        instance.connect(lv2OutRight, right.data());
    }
    instance.activate();
    instance.runRaw((uint32_t)in.size());
    for (float d : decoy) EXPECT_EQ(d, 3.0f);
    EXPECT_TRUE(out.guardsIntact());
    EXPECT_EQ(differing(std::vector<float>(out.data(), out.data() + in.size()), reference), 0u);
    if (instance.stereo) {
        EXPECT_TRUE(right.guardsIntact());
        EXPECT_EQ(differing(std::vector<float>(right.data(), right.data() + in.size()), reference), 0u) << "right";
    }
}

// In place, n = 0 and a block of a million samples: the same samples as
// separate buffers, no block at all and blocks of 1024.
TEST_P(Lv2BadInputs, InPlaceEmptyAndHugeBlocksGiveTheSameSamples) {
    float cutoff = 2500.0f;
    std::vector<float> in = noise(1 << 20, 5);
    const std::vector<float> reference = lv2Render(96000.0, in, 1024, constantCutoff, &cutoff);

    {
        Lv2Instance instance(96000.0, descriptor());
        instance.cutoff = cutoff;
        instance.activate();
        std::vector<float> buffer = in;
        for (size_t at = 0; at < buffer.size(); at += 1024) {
            instance.run(buffer.data() + at, buffer.data() + at, 0);  // n = 0 between blocks
            instance.run(buffer.data() + at, buffer.data() + at, 1024);
        }
        EXPECT_EQ(differing(buffer, reference), 0u) << "in place, with empty blocks between";
    }
    {
        Lv2Instance instance(96000.0, descriptor());
        instance.cutoff = cutoff;
        instance.activate();
        Guarded out(in.size());
        instance.run(in.data(), out.data(), (uint32_t)in.size());
        EXPECT_TRUE(out.guardsIntact());
        EXPECT_EQ(differing(std::vector<float>(out.data(), out.data() + in.size()), reference), 0u)
            << "one block of 2^20 samples";
    }
}

// A non-finite input sample gives non-finite output only where the host put
// it: the filter memory recovers at the next block, as the VST 3 module's.
TEST_P(Lv2BadInputs, NonFiniteInputDoesNotStickInTheFilter) {
    std::vector<float> in = noise(2048, 6);
    in[100] = qnan;
    in[700] = inf;
    float cutoff = 1000.0f;
    std::vector<float> out = lv2Render(48000.0, in, 512, constantCutoff, &cutoff, descriptor());
    EXPECT_TRUE(allFinite(std::vector<float>(out.begin() + 1024, out.end())));
}

// A host that runs an empty block right after activate (to connect or
// warm up) and only then sets the control: the first block with samples
// still starts settled on the control's value, as without the empty run.
TEST_P(Lv2BadInputs, AnEmptyRunAfterActivateLeavesTheSettleToTheFirstBlockWithSamples) {
    const std::vector<float> in = noise(960, 13);
    float cutoff = 5000.0f;
    const std::vector<float> settled = lv2Render(48000.0, in, 960, constantCutoff, &cutoff);
    for (int empties = 1; empties <= 2; empties++) {
        Lv2Instance instance(48000.0, descriptor());
        instance.cutoff = 200.0f;
        instance.activate();
        std::vector<float> out(in.size(), 0.0f);
        for (int i = 0; i < empties; i++) instance.run(in.data(), out.data(), 0);
        instance.cutoff = cutoff;
        instance.run(in.data(), out.data(), (uint32_t)in.size());
        EXPECT_EQ(differing(out, settled), 0u) << empties << " empty runs first";
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, Lv2BadInputs, ::testing::Values(Variant{"Mono", 0}, Variant{"Stereo", 1}),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- same bits

// The mono plug-in's render in the form the VST 3 table takes.
std::vector<float> monoRender(double rate, const std::vector<float>& in, int block, float (*cutoffAt)(int, const void*),
                              const void* context) {
    return lv2Render(rate, in, block, cutoffAt, context);
}

TEST(Lv2SameBits, AsTheVst3ModuleForEachCutoffRateAndBlock) { EXPECT_EQ(expectSameBitsAsVst3(monoRender), 90); }

// The stereo plug-in's render in that form, each channel held to the mono
// plug-in's render of its own signal.
std::vector<float> stereoHeldToMono(double rate, const std::vector<float>& in, int block,
                                    float (*cutoffAt)(int, const void*), const void* context) {
    return hv_test::stereoHeldToMono(lv2RenderStereo, monoRender, rate, in, block, cutoffAt, context);
}

// The five cutoffs and a cutoff that changes every three blocks, three
// rates, five block sizes: the stereo plug-in's left channel the VST 3
// module's bits, each channel the mono plug-in's.
TEST(Lv2Stereo, EachChannelIsTheMonoPluginsBitsForEachCutoffRateAndBlock) {
    EXPECT_EQ(expectSameBitsAsVst3(stereoHeldToMono), 90);
}

// A control that moves at every block (automation as an LV2 host plays
// it), both channels gliding from the one cutoff: each as the mono plug-in.
TEST(Lv2Stereo, AutomationAtEveryBlockGlidesBothChannelsAsTheMonoPlugin) {
    const std::vector<float> left = noise(24000, 46), right = noise(24000, 47);
    auto sweep = [](int block, const void*) { return 20.0f * std::pow(1000.0f, (float)(block % 40) / 39.0f); };
    std::vector<float> outLeft, outRight;
    lv2RenderStereo(48000.0, left, right, 160, sweep, nullptr, outLeft, outRight);
    EXPECT_EQ(differing(outLeft, lv2Render(48000.0, left, 160, sweep, nullptr)), 0u);
    EXPECT_EQ(differing(outRight, lv2Render(48000.0, right, 160, sweep, nullptr)), 0u);
    EXPECT_NE(differing(outLeft, outRight), 0u);
}

// A later change glides: the block after a change differs from a render
// settled on the new cutoff, and meets it once the glide is over. (That the
// first run starts settled, every format alike, is the faces' table.)
TEST(Lv2SameBits, AChangeGlidesAndMeetsTheSettledRender) {
    const std::vector<float> in = noise(48000, 12);
    float settled = 5000.0f;
    const std::vector<float> atTarget = lv2Render(48000.0, in, 480, constantCutoff, &settled);
    float pair[2] = {200.0f, 5000.0f};
    auto change = [](int block, const void* context) { return ((const float*)context)[block ? 1 : 0]; };
    const std::vector<float> glided = lv2Render(48000.0, in, 480, change, pair);
    EXPECT_NE(glided[480], atTarget[480]) << "the change glides";
    // 5 ms are 240 samples; well after them the two meet within rounding.
    for (size_t i = 48000 - 100; i < 48000; i++) EXPECT_NEAR(glided[i], atTarget[i], 1e-5f) << i;
}

// LV2 lets a host connect any input and any output to one buffer: each
// channel in place, one channel's output on the other's input, the two
// crossed, both inputs on one buffer. Each channel plays the mono plug-in's
// bits for the signal its input port held, block after block, the cutoff
// changing between them.
TEST(Lv2Stereo, PortsSharingBuffersInAnyWayPlayTheMonoBits) {
    const int frames = 3000, block = 500;
    const std::vector<float> left = noise(frames, 48), right = noise(frames, 49);
    auto change = [](int b, const void*) { return b % 2 ? 300.0f : 9000.0f; };
    for (const StereoSharing& c : stereoSharings) {
        std::vector<std::vector<float>> buffers(4, std::vector<float>(frames, 0.0f));
        buffers[(size_t)c.inLeft] = left;
        if (c.inRight != c.inLeft) buffers[(size_t)c.inRight] = right;
        const std::vector<float> heardLeft = buffers[(size_t)c.inLeft], heardRight = buffers[(size_t)c.inRight];
        Lv2Instance instance(48000.0, lv2StereoDescriptor());
        ASSERT_NE(instance.handle, nullptr);
        instance.cutoff = change(0, nullptr);
        instance.activate();
        for (int at = 0, b = 0; at < frames; at += block, b++) {
            instance.cutoff = change(b, nullptr);
            instance.connect(lv2Cutoff, &instance.cutoff);
            instance.connect(lv2In, buffers[(size_t)c.inLeft].data() + at);
            instance.connect(lv2Out, buffers[(size_t)c.outLeft].data() + at);
            instance.connect(lv2InRight, buffers[(size_t)c.inRight].data() + at);
            instance.connect(lv2OutRight, buffers[(size_t)c.outRight].data() + at);
            instance.runRaw((uint32_t)block);
        }
        EXPECT_EQ(differing(buffers[(size_t)c.outLeft], lv2Render(48000.0, heardLeft, block, change, nullptr)), 0u)
            << c.what << ": left";
        EXPECT_EQ(differing(buffers[(size_t)c.outRight], lv2Render(48000.0, heardRight, block, change, nullptr)), 0u)
            << c.what << ": right";
    }
}
