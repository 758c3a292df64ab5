// What the plug-in does with what a host hands it is decided once, in the
// core's instance, so every format must answer the same host mistake the
// same way. Each table below runs through each built module (VST 3, CLAP,
// LV2: tests/support/face.h) as its host loads it, and holds every face to
// the same result: the same samples as the VST 3 module's reference render
// of the values the mistake must come to, and the same saved state.
//
// Beside the tables, three host mistakes tried as a hostile host would: a
// null sample pointer inside an otherwise valid buffer, a state stream that
// over-claims once and then reports its end, and extra channels inside the
// one audio port.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "face.h"
#include "host_doubles.h"
#include "vst3_render.h"

using namespace hv_test;

namespace {

const double dinf = std::numeric_limits<double>::infinity();
const double dnan = std::numeric_limits<double>::quiet_NaN();
const float finf = std::numeric_limits<float>::infinity();
const float fnan = std::numeric_limits<float>::quiet_NaN();

class FacesBehaviour : public ::testing::TestWithParam<FaceEntry> {
protected:
    std::unique_ptr<Face> make() { return GetParam().make(); }
};

std::vector<float> slice(const std::vector<float>& v, size_t from, size_t n) {
    return std::vector<float>(v.begin() + (long)from, v.begin() + (long)(from + n));
}

// Plays `in` through the face in blocks of `block`; before(b) runs before
// block b (a value, a restored state).
template <typename Before>
std::vector<float> playBlocks(Face& face, const std::vector<float>& in, size_t block, Before before) {
    std::vector<float> out(in.size(), 7.0f);
    for (size_t at = 0, b = 0; at < in.size(); at += block, b++) {
        before((int)b);
        face.play(in.data() + at, out.data() + at, (uint32_t)std::min(block, in.size() - at));
    }
    return out;
}

std::vector<float> playBlocks(Face& face, const std::vector<float>& in, size_t block) {
    return playBlocks(face, in, block, [](int) {});
}

// The state that holds a cutoff: its 4 bytes.
std::vector<uint8_t> stateOf(float hz) { return floatBytes(hz); }

std::vector<uint8_t> bitsOf(uint32_t bits) {
    std::vector<uint8_t> bytes(4);
    for (int i = 0; i < 4; i++) bytes[(size_t)i] = (uint8_t)(bits >> (8 * i));
    return bytes;
}

// The VST 3 module's render of the blocks (vst3_render.h), which the faces
// are held to; never silence, so that a face playing none is caught.
std::vector<float> referenceRender(double rate, const std::vector<float>& in, const std::vector<RenderBlock>& blocks) {
    std::vector<float> out = vst3RenderBlocks(rate, in, blocks);
    EXPECT_FALSE(allZeroBits(out.data(), out.size())) << "a silent reference";
    return out;
}

// The saved state, where the face saves one, must hold `hz`.
void expectSaved(Face& face, float hz, const std::string& what) {
    const std::optional<std::vector<uint8_t>> saved = face.saved();
    if (saved) {
        EXPECT_EQ(*saved, stateOf(hz)) << what << ": the saved state";
    }
}

// The face's answer to a restored state, where it gives one.
void expectAnswer(Answer got, bool accepted, const std::string& what) {
    if (got != Answer::none) {
        EXPECT_EQ(got, accepted ? Answer::accepted : Answer::refused) << what;
    }
}

// A block of noise played at once after activation: finite, and filtered
// (a VST 3 processor that refused the rate plays silence).
bool playsFiltered(Face& face) {
    const std::vector<float> in = noise(2048, 3);
    std::vector<float> out(in.size(), 7.0f);
    face.play(in.data(), out.data(), (uint32_t)in.size());
    EXPECT_TRUE(allFinite(out));
    return !allZeroBits(out.data(), out.size());
}

}  // namespace

// ------------------------------------------------------------------ rates

struct RateCase {
    double rate;
    bool accepted;
    bool acceptedByVst3;  // the VST 3 processor holds the rate in single precision first
};

// A rate that is no finite positive number in single precision, or above
// twice the fastest rate hosts offer, is refused: CLAP's activate and LV2's
// instantiate say no, a VST 3 processor plays silence. After a refusal the
// same instance (LV2: the same host) activates at a usable rate. The one
// rate the faces judge apart is one just above the limit that single
// precision rounds onto it, as the VST 3 processor's rate field does.
TEST_P(FacesBehaviour, RatesAreAcceptedOrRefusedAlike) {
    const RateCase cases[] = {
        {0.0, false, false},         {-0.0, false, false},        {-48000.0, false, false},
        {dnan, false, false},        {dinf, false, false},        {-dinf, false, false},
        {1536001.0, false, false},   {1536000.0001, false, true}, {1e300, false, false},
        {1e-310, false, false},      {1e-45, false, false},       {1536000.0, true, true},
        {768000.0, true, true},      {44100.0, true, true},       {8000.0, true, true},
        {22050.5, true, true},       {1.0, true, true},           {1e-30, true, true},
        {1.2e-38, true, true},
    };
    const bool vst3 = GetParam().name == "VST3";
    for (const RateCase& c : cases) {
        std::unique_ptr<Face> face = make();
        const bool plays = face->activate(c.rate) && playsFiltered(*face);
        EXPECT_EQ(plays, vst3 ? c.acceptedByVst3 : c.accepted) << "rate " << c.rate;
        if (!plays) {
            EXPECT_TRUE(face->activate(48000.0) && playsFiltered(*face)) << "after refusing " << c.rate;
        }
    }
}

// --------------------------------------------------- a value from a host

struct ValueCase {
    const char* what;
    HostValue value;  // as a CLAP event's or an LV2 control's plain value; as a VST 3 normalized value
    float heardAs;    // 800: the value in force stays
};

// Each value reaches the block's first sample of a render settled on 800 Hz,
// as a CLAP event at sample 0, an LV2 control set before the block, a VST 3
// point at offset 0: adjusted and clamped into 20..20000 Hz, an infinity to
// the end it points at, a NaN refused. The render must be the reference's
// for the value it comes to, and a state saved afterwards holds that value.
TEST_P(FacesBehaviour, ValuesFromAHostAreClampedAndNaNsRefused) {
    const ValueCase cases[] = {
        {"in range", {5000.0, normalizedFor(5000.0)}, 5000.0f},
        {"the range's low end", {20.0, 0.0}, 20.0f},
        {"the range's high end", {20000.0, 1.0}, 20000.0f},
        {"NaN", {dnan, dnan}, 800.0f},
        {"-NaN", {-dnan, -dnan}, 800.0f},
        {"+inf", {dinf, dinf}, 20000.0f},
        {"-inf", {-dinf, -dinf}, 20.0f},
        {"just above the range", {20000.5, 1.0 + 1e-9}, 20000.0f},
        {"far above the range", {1e9, 2.0}, 20000.0f},
        {"the largest float", {3e38, 1e30}, 20000.0f},
        {"just below the range", {19.999, -1e-9}, 20.0f},
        {"below the range", {-5.0, -0.5}, 20.0f},
        {"zero", {0.0, -1.0}, 20.0f},
        {"negative zero", {-0.0, -0.0}, 20.0f},
        {"subnormal", {1e-40, -1e-300}, 20.0f},
    };
    const std::vector<float> in = noise(3 * 512, 9);
    for (const ValueCase& c : cases) {
        const std::vector<float> reference = referenceRender(48000.0, in, {{512, 800.0f}, {1024, c.heardAs}});
        std::unique_ptr<Face> face = make();
        face->restore(stateOf(800.0f));
        ASSERT_TRUE(face->activate(48000.0));
        const std::vector<float> out = playBlocks(*face, in, 512, [&](int b) {
            if (b == 1) face->valueAtNextBlock(c.value);
        });
        EXPECT_TRUE(allFinite(out)) << c.what;
        EXPECT_EQ(differing(out, reference), 0u) << c.what << " should sound as " << c.heardAs << " Hz";
        expectSaved(*face, c.heardAs, c.what);
    }
}

// -------------------------------------------------------------- the state

struct StateCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool accepted;
    float heardAs;  // 1234: the value in force stays
};

std::vector<StateCase> stateCases() {
    std::vector<uint8_t> five = stateOf(500.0f);
    five.push_back(0);
    std::vector<uint8_t> eight = stateOf(500.0f), more = stateOf(500.0f);
    eight.insert(eight.end(), more.begin(), more.end());
    return {
        {"500 Hz", stateOf(500.0f), true, 500.0f},
        {"20 Hz", stateOf(20.0f), true, 20.0f},
        {"20000 Hz", stateOf(20000.0f), true, 20000.0f},
        {"30000 Hz, clamped", stateOf(30000.0f), true, 20000.0f},
        {"5 Hz, clamped", stateOf(5.0f), true, 20.0f},
        {"negative, clamped", stateOf(-440.0f), true, 20.0f},
        {"subnormal, clamped", stateOf(1e-40f), true, 20.0f},
        {"+inf, the range's end", stateOf(finf), true, 20000.0f},
        {"-inf, the range's end", stateOf(-finf), true, 20.0f},
        {"four letters of junk", {'J', 'U', 'N', 'K'}, true, 20000.0f},
        {"NaN", stateOf(fnan), false, 1234.0f},
        {"-NaN", stateOf(-fnan), false, 1234.0f},
        {"a signalling NaN", bitsOf(0x7F800001u), false, 1234.0f},
        {"a NaN of all ones", bitsOf(0xFFFFFFFFu), false, 1234.0f},
        {"empty", {}, false, 1234.0f},
        {"3 bytes", {0x00, 0x00, 0x7A}, false, 1234.0f},
        {"5 bytes", five, false, 1234.0f},
        {"8 bytes", eight, false, 1234.0f},
    };
}

// A state restored while playing: accepted or refused as the table says
// (LV2, whose state is its control's value, answers nothing and holds only
// 4-byte states), the value it comes to from the next block on (a refused
// one leaves the value in force), and a state saved at once, and after the
// blocks, holds it.
TEST_P(FacesBehaviour, StatesRestoredWhilePlayingAreTakenOrRefusedAlike) {
    const std::vector<float> in = noise(3 * 512, 21);
    for (const StateCase& c : stateCases()) {
        std::unique_ptr<Face> face = make();
        if (!face->holdsState(c.bytes)) continue;
        expectAnswer(face->restore(stateOf(1234.0f)), true, "1234 Hz first");
        ASSERT_TRUE(face->activate(48000.0));
        const std::vector<float> out = playBlocks(*face, in, 512, [&](int b) {
            if (b != 1) return;
            expectAnswer(face->restore(c.bytes), c.accepted, c.what);
            expectSaved(*face, c.heardAs, std::string(c.what) + ", before the next block");
        });
        const std::vector<float> reference = referenceRender(48000.0, in, {{512, 1234.0f}, {1024, c.heardAs}});
        EXPECT_EQ(differing(out, reference), 0u) << c.what << " should sound as " << c.heardAs << " Hz";
        expectSaved(*face, c.heardAs, c.what);
    }
}

// A saved state restores what was saved: the default before anything else,
// a restored one byte for byte, and one saved after automation, restored in
// a fresh instance, plays settled on its value.
TEST_P(FacesBehaviour, SavedStatesRoundTrip) {
    const std::vector<float> in = noise(2 * 480, 22);
    {
        std::unique_ptr<Face> fresh = make();
        expectSaved(*fresh, 1000.0f, "nothing restored, not yet active: the default");
        ASSERT_TRUE(fresh->activate(48000.0));
        expectSaved(*fresh, 1000.0f, "nothing restored: the default");
    }
    for (float hz : {20.0f, 440.0f, 1000.0f, 1234.5f, 3500.0f, 20000.0f}) {
        std::unique_ptr<Face> face = make();
        expectAnswer(face->restore(stateOf(hz)), true, "restored");
        expectSaved(*face, hz, "restored, not yet active");
        ASSERT_TRUE(face->activate(48000.0));
        EXPECT_EQ(differing(playBlocks(*face, in, 480), referenceRender(48000.0, in, {{960, hz}})), 0u) << hz;
        expectSaved(*face, hz, "restored, played");
    }
    std::unique_ptr<Face> automated = make();
    ASSERT_TRUE(automated->activate(48000.0));
    automated->valueAtNextBlock({7000.0, normalizedFor(7000.0)});
    playBlocks(*automated, in, 480);
    const std::optional<std::vector<uint8_t>> saved = automated->saved();
    if (!saved) return;  // LV2: the host keeps its control's value
    EXPECT_EQ(*saved, stateOf(7000.0f));
    std::unique_ptr<Face> restored = make();
    expectAnswer(restored->restore(*saved), true, "the automated value's state");
    ASSERT_TRUE(restored->activate(48000.0));
    EXPECT_EQ(differing(playBlocks(*restored, in, 480), referenceRender(48000.0, in, {{960, 7000.0f}})), 0u);
}

// ------------------------------------------------ the first block, settled

struct FirstBlockCase {
    const char* what;
    std::vector<uint8_t> restored;  // before activation; empty: nothing
    double rate;
    float heardAs;
};

// The first block after activation plays at the value in force from its
// first sample, as a song opened before playback: what a state restored
// before activation comes to, or the default. A song opened again (the
// instance deactivated, a state restored, activated) starts settled too,
// from silent memory, as a fresh instance would.
TEST_P(FacesBehaviour, TheFirstBlockAfterActivationIsSettled) {
    const FirstBlockCase cases[] = {
        {"nothing restored: the default", {}, 48000.0, 1000.0f},
        {"200 Hz", stateOf(200.0f), 48000.0, 200.0f},
        {"5000 Hz", stateOf(5000.0f), 48000.0, 5000.0f},
        {"5000 Hz at 96 kHz", stateOf(5000.0f), 96000.0, 5000.0f},
        {"20000 Hz at 44.1 kHz", stateOf(20000.0f), 44100.0, 20000.0f},
        {"20 Hz", stateOf(20.0f), 48000.0, 20.0f},
        {"30000 Hz, clamped", stateOf(30000.0f), 48000.0, 20000.0f},
        {"+inf, the range's end", stateOf(finf), 48000.0, 20000.0f},
        {"NaN, refused: the default", stateOf(fnan), 48000.0, 1000.0f},
    };
    const std::vector<float> in = noise(2 * 480, 23);
    for (const FirstBlockCase& c : cases) {
        std::unique_ptr<Face> face = make();
        if (!c.restored.empty()) face->restore(c.restored);
        ASSERT_TRUE(face->activate(c.rate)) << c.what;
        EXPECT_EQ(differing(playBlocks(*face, in, 480), referenceRender(c.rate, in, {{960, c.heardAs}})), 0u) << c.what;
        face->deactivate();
        face->restore(stateOf(640.0f));
        ASSERT_TRUE(face->activate(c.rate));
        EXPECT_EQ(differing(playBlocks(*face, in, 480), referenceRender(c.rate, in, {{960, 640.0f}})), 0u)
            << c.what << ", then opened again at 640 Hz";
    }
}

// Instances on several threads at once, each at its own rate and value,
// each heard exactly as alone.
TEST_P(FacesBehaviour, InstancesOnSeveralThreadsDoNotMeet) {
    struct Job {
        double rate;
        float cutoff;
        std::vector<float> alone, together;
    };
    const std::vector<float> in = noise(48000, 7);
    std::vector<Job> jobs = {{44100.0, 200.0f, {}, {}}, {48000.0, 1000.0f, {}, {}},  {96000.0, 5000.0f, {}, {}},
                             {48000.0, 20.0f, {}, {}},  {44100.0, 20000.0f, {}, {}}, {96000.0, 300.0f, {}, {}}};
    const FaceMaker maker = GetParam().make;
    auto render = [&in, maker](const Job& job) {
        std::unique_ptr<Face> face = maker();
        face->restore(stateOf(job.cutoff));
        EXPECT_TRUE(face->activate(job.rate));
        return playBlocks(*face, in, 64);
    };
    for (Job& job : jobs) job.alone = render(job);
    std::vector<std::thread> threads;
    for (Job& job : jobs) threads.emplace_back([&job, &render] { job.together = render(job); });
    for (std::thread& t : threads) t.join();
    for (const Job& job : jobs) {
        EXPECT_EQ(differing(job.alone, job.together), 0u) << job.cutoff << " Hz";
        EXPECT_EQ(differing(job.alone, referenceRender(job.rate, in, {{(int)in.size(), job.cutoff}})), 0u)
            << job.cutoff << " Hz, as the reference";
    }
}

// ------------------------------------------------- hostile hosts' mistakes

// A null sample pointer inside an otherwise valid buffer (CLAP's data32[0],
// a VST 3 bus's channelBuffers32[0]): the block is not filtered and the
// other side's channel gets silence, or, with the output's pointer null,
// nothing is written; a value in that block still takes effect, so the
// blocks around it play as if the host had skipped it. (LV2 has no buffer
// around its pointer: a null one is an unconnected port, tested with LV2.)
TEST_P(FacesBehaviour, ANullSamplePointerInAValidBufferIsSilenceNotACrash) {
    std::unique_ptr<Face> face = make();
    face->restore(stateOf(700.0f));
    ASSERT_TRUE(face->activate(48000.0));
    if (!face->playChannels({}, {}, 0)) GTEST_SKIP() << "a port of " << face->name() << " holds one pointer";
    const size_t n = 256, guard = 16;
    const std::vector<float> in = noise(2 * (int)n, 31);
    std::vector<float> out(2 * n, 7.0f);
    face->play(in.data(), out.data(), (uint32_t)n);

    face->valueAtNextBlock({5000.0, normalizedFor(5000.0)});
    std::vector<float> silenced(n + guard, 7.0f);
    ASSERT_TRUE(face->playChannels({nullptr}, {silenced.data()}, (uint32_t)n));
    EXPECT_TRUE(allZeroBits(silenced.data(), n)) << "a null input pointer: silence";
    for (size_t i = n; i < silenced.size(); i++) ASSERT_EQ(silenced[i], 7.0f) << "beyond the block, " << i;

    std::vector<float> source = slice(in, 0, n), kept = source;
    ASSERT_TRUE(face->playChannels({source.data()}, {nullptr}, (uint32_t)n));
    EXPECT_EQ(differing(source, kept), 0u) << "a null output pointer: nothing written";

    face->play(in.data() + n, out.data() + n, (uint32_t)n);
    EXPECT_EQ(differing(out, referenceRender(48000.0, in, {{(int)n, 700.0f}, {(int)n, 5000.0f}})), 0u)
        << "the blocks around the null pointers, as if the host had skipped them";
}

// A state stream that gives the whole state at its first read but reports
// more bytes than it gave, then reports its end at every read after: a
// reader that believed the count would take the 4 bytes as a whole state.
// The state is refused and the value in force stays, heard and saved.
TEST_P(FacesBehaviour, AStateStreamThatOverClaimsOnceThenEndsIsRefused) {
    const std::vector<float> in = noise(2 * 512, 32);
    const std::vector<float> reference = referenceRender(48000.0, in, {{1024, 1234.0f}});
    for (int64_t extra : {(int64_t)1, (int64_t)4, (int64_t)1000, (int64_t)INT32_MAX, INT64_MAX}) {
        std::unique_ptr<Face> face = make();
        face->restore(stateOf(1234.0f));
        ASSERT_TRUE(face->activate(48000.0));
        std::optional<Answer> answer;
        const std::vector<float> out = playBlocks(*face, in, 512, [&](int b) {
            if (b == 1) answer = face->restoreOverClaimed(stateOf(300.0f), extra);
        });
        if (!answer) GTEST_SKIP() << face->name() << " has no state stream";
        EXPECT_EQ(*answer, Answer::refused) << extra << " bytes claimed beyond the state";
        EXPECT_EQ(differing(out, reference), 0u) << extra << " bytes over: the value in force stays";
        expectSaved(*face, 1234.0f, std::to_string(extra) + " bytes over");
    }
}

// Extra channels inside the one mono port (CLAP channel_count 2, a VST 3
// bus of numChannels 2): the first channel is filtered exactly as the mono
// port's, block after block (the second never reaches the filter), the
// input's channels stay as they were, the output's second channel is
// silenced (CLAP) or left as it was (VST 3), nothing is written past the
// block. (LV2's ports hold one channel each.)
TEST_P(FacesBehaviour, ExtraChannelsInsideTheOnePortLeaveTheFirstAsMono) {
    std::unique_ptr<Face> face = make();
    face->restore(stateOf(700.0f));
    ASSERT_TRUE(face->activate(48000.0));
    if (!face->playChannels({}, {}, 0)) GTEST_SKIP() << "a port of " << face->name() << " holds one channel";
    const size_t n = 300, guard = 16, blocks = 4;
    const std::vector<float> first = noise((int)(n * blocks), 33);
    std::vector<float> filtered;
    for (size_t b = 0; b < blocks; b++) {
        if (b == 2) face->valueAtNextBlock({5000.0, normalizedFor(5000.0)});
        std::vector<float> in0 = slice(first, b * n, n), in1 = noise((int)n, 40 + (uint32_t)b);
        const std::vector<float> in0Kept = in0, in1Kept = in1;
        std::vector<float> out0(n + guard, 7.0f), out1(n + guard, 7.0f);
        ASSERT_TRUE(face->playChannels({in0.data(), in1.data()}, {out0.data(), out1.data()}, (uint32_t)n));
        EXPECT_EQ(differing(in0, in0Kept) + differing(in1, in1Kept), 0u) << "block " << b << ": the inputs";
        for (size_t i = 0; i < n; i++) {
            const float expected = face->silencesExtraOutputChannels() ? 0.0f : 7.0f;
            ASSERT_EQ(out1[i], expected) << "block " << b << ", second output channel, " << i;
        }
        for (size_t i = n; i < n + guard; i++) ASSERT_TRUE(out0[i] == 7.0f && out1[i] == 7.0f) << "past the block";
        filtered.insert(filtered.end(), out0.begin(), out0.begin() + (long)n);
    }
    EXPECT_EQ(differing(filtered, referenceRender(48000.0, first, {{(int)(2 * n), 700.0f}, {(int)(2 * n), 5000.0f}})),
              0u)
        << "the first channel, as the mono port's";
}

INSTANTIATE_TEST_SUITE_P(Formats, FacesBehaviour, ::testing::ValuesIn(facesUnderTest()),
                         [](const ::testing::TestParamInfo<FaceEntry>& info) { return info.param.name; });
