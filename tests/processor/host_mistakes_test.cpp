// What a host gets wrong, and what each mistake must give: a song restored
// around activation plays at its own cutoff from its first sample, and no
// absurd rate, call before initialize, NaN edit, huge claimed stream size or
// null array reaches the mix or crashes the module.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "float_mode.h"
#include "host_doubles.h"
#include "plugin/engine.h"
#include "signal_helpers.h"

using namespace vst3;
using namespace hv_test;

namespace {

// A song is eight full blocks. The same block length is announced as the maximum in setup below,
// so render never hands over more samples than the processor was told to expect.
constexpr int songLength = 4096;
constexpr int blockLength = 512;
const double inf = std::numeric_limits<double>::infinity();

// The signal path the module embeds, run as process runs it (flushing on),
// in the same blocks.
struct ReferenceFilter {
    // Lives as long as the filter object, so a second call of run continues from the memory and
    // glide the first one left, just as successive process calls do. Build a new ReferenceFilter
    // where a start from silent memory is wanted.
    effectEngine engine;
    // The processor stores its rate in single precision, so the reference is given the same
    // narrowed value; the comparisons are bit for bit and leave no room for coefficients of
    // another precision.
    ReferenceFilter(double rate, float hz) : engine(readyEngine((float)rate, hz)) {}
    std::vector<float> run(const std::vector<float>& in) {
        const FloatMode saved = readFloatMode();
        // Only the flushing bits are added, and the saved mode is put back right after rendering,
        // so gtest and the processor under test run in the mode the thread had before.
        writeFloatMode(saved | flushSubnormals);
        std::vector<float> out = hv_test::render(engine, in, blockLength);
        writeFloatMode(saved);
        return out;
    }
};

// Cuts the input into blocks and gives each one fresh buffers, so whatever carries over between
// blocks comes from the processor itself. No parameter changes are passed. The result is checked
// with EXPECT because ASSERT needs a function returning void. An empty input makes no process
// call.
std::vector<float> render(Processor& p, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    for (size_t at = 0; at < in.size(); at += blockLength) {
        // The last block takes what is left: 1000 samples give blocks of 512 and 488. The loop
        // condition keeps the unsigned subtraction above zero.
        const int n = (int)std::min<size_t>(blockLength, in.size() - at);
        MonoBlock block(n);
        std::copy(in.begin() + (long)at, in.begin() + (long)at + n, block.in.begin());
        EXPECT_EQ(p.process(block.prepare()), kResultOk);
        std::copy(block.out.begin(), block.out.begin() + n, out.begin() + (long)at);
    }
    return out;
}

// Counts samples whose bit patterns differ, so 0.0 and -0.0 count as different and identical NaNs
// as equal. The loop runs over the first vector, so the second must be at least as long.
int differing(const std::vector<float>& a, const std::vector<float>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i++) n += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    return n;
}

bool allZeroBits(const std::vector<float>& v) {
    // The qualified name is needed: this overload hides the helper of the same name inside the
    // namespace.
    return hv_test::allZeroBits(v.data(), v.size());
}

// Activation takes effect only when both flags are set. As in the other helpers here, a failed
// ASSERT returns from the helper alone, and the calling test goes on.
void busesOn(Processor& p) {
    ASSERT_EQ(p.component->vtbl->activateBus(p.component, kAudio, kInput, 0, 1), kResultOk);
    ASSERT_EQ(p.component->vtbl->activateBus(p.component, kAudio, kOutput, 0, 1), kResultOk);
}

// A new rate counts from the next activation, so callers here follow this with activate.
void setup(Processor& p, double rate) {
    ProcessSetup s{kRealtime, kSample32, blockLength, rate};
    ASSERT_EQ(p.audio->vtbl->setupProcessing(p.audio, &s), kResultOk);
}

void activate(Processor& p, TBool on) { ASSERT_EQ(p.component->vtbl->setActive(p.component, on), kResultOk); }

// ----------------------------------------------------------------- restore

// The orders in which hosts restore a song's state around activation.
enum class Restore { BeforeSetupProcessing, BeforeActivation, AfterPreviousActivation };

// The text becomes part of a gtest case name, so it may hold only letters, digits and underscores.
// The default branch serves the last enumerator and gives every path a return value.
const char* restoreName(Restore r) {
    switch (r) {
        case Restore::BeforeSetupProcessing: return "BeforeSetupProcessing";
        case Restore::BeforeActivation: return "BeforeActivation";
        default: return "AfterPreviousActivation";
    }
}

// The parameter is the restore order, the sample rate and the cutoff in Hz.
class RestoredSong : public ::testing::TestWithParam<std::tuple<Restore, double, float>> {};

// From its first sample the song sounds as a filter that was always at the
// loaded cutoff, starting from silent memory: no glide from the old value.
TEST_P(RestoredSong, PlaysAtTheLoadedCutoffFromTheFirstSample) {
    const auto [order, rate, hz] = GetParam();
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    switch (order) {
        case Restore::BeforeSetupProcessing:
            // No rate is known yet, so the loaded cutoff has to survive setupProcessing and be
            // applied at activation.
            ASSERT_EQ(p.setState(hz), kResultOk);
            busesOn(p);
            setup(p, rate);
            activate(p, 1);
            break;
        case Restore::BeforeActivation:
            busesOn(p);
            setup(p, rate);
            ASSERT_EQ(p.setState(hz), kResultOk);
            activate(p, 1);
            break;
        case Restore::AfterPreviousActivation:
            // A song played at the default, stopped, and the next one opened.
            busesOn(p);
            setup(p, 48000.0);
            activate(p, 1);
            // Leaves the filter settled at the old cutoff with signal in its memory; without this
            // block of noise the case could not show that either one leaks into the next song.
            render(p, noise(2 * blockLength, 3));
            // Switching off does not clear the filter memory, so it is the activation at the end
            // of this case that must clear it and jump to the new cutoff.
            activate(p, 0);
            setup(p, rate);
            ASSERT_EQ(p.setState(hz), kResultOk);
            activate(p, 1);
            break;
    }
    const std::vector<float> in = noise(songLength, 11);
    const std::vector<float> out = render(p, in);
    // The reference is built fresh here, so it has never been at another cutoff. A glide, leftover
    // memory or a stale rate in the processor would show up as differing samples.
    EXPECT_EQ(differing(out, ReferenceFilter(rate, hz).run(in)), 0)
        << "of the first " << songLength << " samples differ from a filter settled at " << hz << " Hz";
    // Compared exactly: the saved state must return the very float that was loaded, with nothing
    // lost to conversion.
    EXPECT_EQ(p.stateHz(), hz);
}

// Three orders, four rates and three cutoffs make 36 cases. They include 20000 Hz at a rate of
// 22050, where the cutoff lies above half the rate (11025 Hz) and the processor must still match
// the engine.
INSTANTIATE_TEST_SUITE_P(Orders, RestoredSong,
                         ::testing::Combine(::testing::Values(Restore::BeforeSetupProcessing,
                                                              Restore::BeforeActivation,
                                                              Restore::AfterPreviousActivation),
                                            ::testing::Values(22050.0, 44100.0, 48000.0, 96000.0),
                                            ::testing::Values(20.0f, 200.0f, 20000.0f)),
                         [](const auto& info) {
                             // The casts drop the decimal point, which a gtest name may not
                             // contain, as in BeforeActivation_48000Hz_cutoff200.
                             return std::string(restoreName(std::get<0>(info.param))) + "_" +
                                    std::to_string((int)std::get<1>(info.param)) + "Hz_cutoff" +
                                    std::to_string((int)std::get<2>(info.param));
                         });

// A state loaded while processing runs glides to its cutoff, as automation
// does: no jump in the middle of the music.
TEST(RestoredSongWhilePlaying, GlidesToTheLoadedCutoff) {
    Processor p;
    p.prepare(48000.0);
    ReferenceFilter reference(48000.0, 1000.0f);
    const std::vector<float> first = noise(blockLength, 5), rest = noise(songLength, 6);
    // Brings both filters to the same memory at the default cutoff before the change. The
    // reference must render this block exactly once, since each run moves its engine on.
    ASSERT_EQ(render(p, first), reference.run(first));
    ASSERT_EQ(p.setState(200.0f), kResultOk);
    // Makes the same change at the same sample position in the reference, whose engine then glides
    // by itself; matching it bit for bit means the processor took the same path.
    engineSetParameter(&reference.engine, engineParamCutoff, 200.0f);
    const std::vector<float> out = render(p, rest);
    EXPECT_EQ(differing(out, reference.run(rest)), 0);
    EXPECT_GT(differing(out, ReferenceFilter(48000.0, 200.0f).run(rest)), 0) << "the loaded cutoff was not glided to";
}

// ---------------------------------------------------------- other mistakes

struct Mistake {
    // Used as the gtest case name, so it must be unique in the table and free of punctuation.
    const char* name;
    std::function<void()> check;  // makes the mistake and asserts the result it must give
};

// Lets gtest print the name in failure messages instead of the raw bytes of the struct.
void PrintTo(const Mistake& m, std::ostream* os) { *os << m.name; }

// A processor activated at this rate writes exact silence, block after block,
// and plays again once the host gives a usable rate.
void silentAtRate(double rate) {
    Processor p;
    p.prepare(rate);
    // The input is noise with a different seed per block, so zeros at the output cannot come from
    // a silent input.
    for (int k = 0; k < 3; k++) EXPECT_TRUE(allZeroBits(render(p, noise(blockLength, 7 + k)))) << "block " << k;
    // The buses are still on from prepare, so a usable rate and another activation are enough to
    // recover.
    setup(p, 48000.0);
    activate(p, 1);
    const std::vector<float> in = noise(blockLength, 9);
    // A fresh reference at the default cutoff: the refused rate and the three silent blocks must
    // leave no trace.
    EXPECT_EQ(render(p, in), ReferenceFilter(48000.0, 1000.0f).run(in));
}

// A processor whose initialize never ran, set up and activated.
void preparedWithoutInitialize(Processor& p) {
    // Each of these calls is expected to succeed even here; the missing initialize shows only in
    // what process and getState give afterwards.
    busesOn(p);
    setup(p, 48000.0);
    activate(p, 1);
}

class HostMistake : public ::testing::TestWithParam<Mistake> {};

TEST_P(HostMistake, GivesItsDefinedResult) {
    GetParam().check();
}

const SpeakerArrangement mono = kSpeakerArrMono;

INSTANTIATE_TEST_SUITE_P(
    Table, HostMistake,
    ::testing::Values(
        // Rates that are not a finite positive single-precision number.
        Mistake{"RatePlusInfinity", [] { silentAtRate(inf); }},
        Mistake{"RateMinusInfinity", [] { silentAtRate(-inf); }},
        Mistake{"RateNaN", [] { silentAtRate(std::nan("")); }},
        Mistake{"RateAboveFloatMaximum", [] { silentAtRate(1e39); }},
        Mistake{"RateDoubleMaximum", [] { silentAtRate(DBL_MAX); }},
        // Finite, but far above any rate a host offers: refused, as by every
        // format, so that the coefficients never come near overflowing.
        Mistake{"RateRoundingToFloatMaximum", [] { silentAtRate((double)FLT_MAX); }},
        Mistake{"RateAboveTwiceTheFastestHostRate", [] { silentAtRate(1536000.5); }},
        Mistake{"RateRoundingToASubnormalFloat", [] { silentAtRate(1e-40); }},

        // Calls before initialize.
        Mistake{"ProcessBeforeInitialize",
                [] {
                    Processor p;
                    preparedWithoutInitialize(p);
                    for (int k = 0; k < 3; k++) EXPECT_TRUE(allZeroBits(render(p, noise(blockLength, 1))));
                }},
        Mistake{"GetStateBeforeInitialize",
                [] {
                    Processor p;
                    MemoryStream s;
                    EXPECT_EQ(p.component->vtbl->getState(p.component, s.stream()), kResultFalse);
                    EXPECT_EQ(s.writes, 0);
                    preparedWithoutInitialize(p);
                    render(p, noise(blockLength, 1));
                    // Asked again after activation and processing, because neither may stand in
                    // for initialize. The stream must still be empty.
                    EXPECT_EQ(p.component->vtbl->getState(p.component, s.stream()), kResultFalse);
                    EXPECT_TRUE(s.bytes.empty());
                    ASSERT_EQ(p.initialize(), kResultOk);
                    EXPECT_EQ(p.stateHz(), 1000.0f);
                }},
        Mistake{"ControllerBeforeInitialize",
                [] {
                    Controller c;
                    EXPECT_EQ(c.edit->vtbl->getParamNormalized(c.edit, cutoffId), 0.5663233347786729);
                }},

        // NaN edits: refused, nothing changes.
        Mistake{"ControllerSetsNaN",
                [] {
                    Controller c;
                    ASSERT_EQ(c.initialize(), kResultOk);
                    IEditController* e = c.edit;
                    // A known value set first makes a change visible; a stored NaN would also fail
                    // the comparison below, since NaN equals nothing.
                    ASSERT_EQ(e->vtbl->setParamNormalized(e, cutoffId, 0.25), kResultOk);
                    // Two NaNs of different sign, so that a check for one particular bit pattern
                    // would not be enough.
                    for (double nan : {std::nan(""), -std::nan("1")}) {
                        EXPECT_EQ(e->vtbl->setParamNormalized(e, cutoffId, nan), kResultFalse);
                        EXPECT_EQ(e->vtbl->getParamNormalized(e, cutoffId), 0.25);
                    }
                }},

        // A stream that claims 2^32 + 4 bytes.
        Mistake{"HugeClaimedStateForTheProcessor",
                [] {
                    Processor p;
                    ASSERT_EQ(p.initialize(), kResultOk);
                    MemoryStream s = MemoryStream::withFloat(500.0f);
                    // Added to the real 4 bytes, this claims 4294967300. Cut to 32 bits that is 4,
                    // exactly the length of a valid state, so the length must be compared in 64
                    // bits.
                    s.sizeLie = (int64_t)1 << 32;
                    EXPECT_EQ(p.component->vtbl->setState(p.component, s.stream()), kResultFalse);
                    EXPECT_EQ(s.reads, 0) << "refused by its length, before any buffer or read";
                    EXPECT_EQ(p.stateHz(), 1000.0f);
                }},
        Mistake{"HugeClaimedStateForTheController",
                [] {
                    Controller c;
                    ASSERT_EQ(c.initialize(), kResultOk);
                    IEditController* e = c.edit;
                    MemoryStream s = MemoryStream::withFloat(500.0f);
                    s.sizeLie = (int64_t)1 << 32;
                    // Unlike the processor, the controller accepts this stream, because it takes
                    // the leading float and does not judge the length.
                    EXPECT_EQ(e->vtbl->setComponentState(e, s.stream()), kResultOk);
                    EXPECT_EQ(s.reads, 1) << "only the first 4 bytes are read";
                    EXPECT_EQ(s.position, ((int64_t)1 << 32) + 4) << "the stream is left at its end";
                    EXPECT_EQ(e->vtbl->getParamNormalized(e, cutoffId),
                              e->vtbl->plainParamToNormalized(e, cutoffId, 500.0));
                }},

        // Null arrays that a count says are there, null out-records.
        Mistake{"BusArrangementsWithNullArrays",
                [] {
                    Processor p;
                    // A writable copy, since the call takes pointers to non-const arrangements.
                    SpeakerArrangement m = mono;
                    IAudioProcessor* a = p.audio;
                    EXPECT_EQ(a->vtbl->setBusArrangements(a, nullptr, 1, &m, 1), kInvalidArgument);
                    EXPECT_EQ(a->vtbl->setBusArrangements(a, &m, 1, nullptr, 1), kInvalidArgument);
                    EXPECT_EQ(a->vtbl->setBusArrangements(a, nullptr, 1, nullptr, 0), kInvalidArgument);
                    // With both counts zero the null arrays are legitimate, so this is a refused
                    // layout and not an invalid argument.
                    EXPECT_EQ(a->vtbl->setBusArrangements(a, nullptr, 0, nullptr, 0), kResultFalse);
                    EXPECT_EQ(a->vtbl->setBusArrangements(a, &m, 1, &m, 1), kResultOk);
                }},
        Mistake{"ProcessorNullOutRecords",
                [] {
                    Processor p;
                    IComponent* c = p.component;
                    IAudioProcessor* a = p.audio;
                    EXPECT_EQ(c->vtbl->getBusInfo(c, kAudio, kInput, 0, nullptr), kInvalidArgument);
                    EXPECT_EQ(c->vtbl->getBusInfo(c, kAudio, kOutput, 0, nullptr), kInvalidArgument);
                    EXPECT_EQ(a->vtbl->getBusArrangement(a, kOutput, 0, nullptr), kInvalidArgument);
                    EXPECT_EQ(c->vtbl->getControllerClassId(c, nullptr), kResultFalse);
                    // addRef and release return the new count. If addRef gives 2, release must
                    // give 1; a reference taken by the refused query would leave 2.
                    const uint32 held = c->vtbl->addRef(c);
                    EXPECT_EQ(c->vtbl->queryInterface(c, (const int8*)IAudioProcessor_iid.bytes, nullptr),
                              kInvalidArgument);
                    EXPECT_EQ(c->vtbl->release(c), held - 1) << "a refused query takes no reference";
                }},
        Mistake{"ControllerNullOutRecords",
                [] {
                    Controller c;
                    ASSERT_EQ(c.initialize(), kResultOk);
                    IEditController* e = c.edit;
                    // A valid number, so the null result pointer is the only reason for the
                    // refusal below.
                    std::u16string text = utf16("500");
                    EXPECT_EQ(e->vtbl->getParameterInfo(e, 0, nullptr), kInvalidArgument);
                    EXPECT_EQ(e->vtbl->getParamStringByValue(e, cutoffId, 0.5, nullptr), kInvalidArgument);
                    EXPECT_EQ(e->vtbl->getParamValueByString(e, cutoffId, (TChar*)text.data(), nullptr),
                              kInvalidArgument);
                    const uint32 held = e->vtbl->addRef(e);
                    EXPECT_EQ(e->vtbl->queryInterface(e, (const int8*)IMidiMapping_iid.bytes, nullptr),
                              kInvalidArgument);
                    EXPECT_EQ(e->vtbl->release(e), held - 1) << "a refused query takes no reference";
                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
