// The processor's state: the 4-byte blob, what setState accepts and refuses,
// and getState's single write.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "host_doubles.h"

using namespace vst3;
using namespace hv_test;

namespace {

// The output of one block of the test signal.
std::vector<float> render(Processor& p, int n = 512) {
    // The seed is fixed, so two processors rendered with the same n get identical input and their
    // outputs can be compared directly.
    MonoBlock block(n);
    std::vector<float> s = noise(n, 12345);
    std::copy(s.begin(), s.end(), block.in.begin());
    p.process(block.prepare());
    return std::vector<float>(block.out.begin(), block.out.begin() + n);
}

}  // namespace

TEST(ProcessorState, AfterInitializeTheStateIs1000Hz) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    // 1000.0f has the bits 0x447A0000, stored with the lowest byte first.
    EXPECT_EQ(p.stateBytes(), (std::vector<uint8_t>{0x00, 0x00, 0x7A, 0x44}));
}

// All three processors start at 1000 Hz. at500 gets its load at the same point as p, so both take
// the same path to 500 Hz, while at1000 shows that the new cutoff can be heard at all.
TEST(ProcessorState, SetStateIsSavedAtOnceAndReachesTheEngineAtTheNextBlock) {
    Processor p, at1000, at500;
    p.prepare();
    at1000.prepare();
    at500.prepare();
    ASSERT_EQ(at500.setState(500.0f), kResultOk);

    ASSERT_EQ(p.setState(500.0f), kResultOk);
    // Read before any block is processed, so the saved value cannot depend on the audio side.
    // 500.0f is 0x43FA0000, lowest byte first.
    EXPECT_EQ(p.stateBytes(), (std::vector<uint8_t>{0x00, 0x00, 0xFA, 0x43}));
    std::vector<float> out = render(p);
    EXPECT_EQ(out, render(at500));
    EXPECT_NE(out, render(at1000));
}

struct AcceptedState {
    const char* name;
    float loaded;
    float stored;
};

void PrintTo(const AcceptedState& c, std::ostream* os) { *os << c.name; }

class ProcessorStateAccepted : public ::testing::TestWithParam<AcceptedState> {};

// A value out of range is no error: setState reports kResultOk and saves the nearest limit, so 5
// becomes 20 and 30000 becomes 20000. Initialize alone is enough, with no activation needed.
TEST_P(ProcessorStateAccepted, StoresTheClampedValue) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    EXPECT_EQ(p.setState(GetParam().loaded), kResultOk);
    EXPECT_EQ(p.stateHz(), GetParam().stored);
}

// Infinities are clamped like other numbers that are out of range. NaN, which has no nearest
// limit, is among the refused streams below.
INSTANTIATE_TEST_SUITE_P(
    Values, ProcessorStateAccepted,
    ::testing::Values(AcceptedState{"Hz1000", 1000.0f, 1000.0f}, AcceptedState{"Hz5", 5.0f, 20.0f},
                      AcceptedState{"Hz30000", 30000.0f, 20000.0f}, AcceptedState{"Hz20", 20.0f, 20.0f},
                      AcceptedState{"Hz1234_5", 1234.5f, 1234.5f}, AcceptedState{"NegativeZero", -0.0f, 20.0f},
                      AcceptedState{"PlusInfinity", std::numeric_limits<float>::infinity(), 20000.0f},
                      AcceptedState{"MinusInfinity", -std::numeric_limits<float>::infinity(), 20.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream that setState must refuse, and how it misbehaves.
struct RefusedState {
    const char* name;
    // Changes a valid 300 Hz stream in place, or replaces it.
    std::function<void(MemoryStream&)> make;
};

void PrintTo(const RefusedState& c, std::ostream* os) { *os << c.name; }

class ProcessorStateRefused : public ::testing::TestWithParam<RefusedState> {};

// A refused state changes nothing: not the saved value, not the audio side,
// not the engine.
TEST_P(ProcessorStateRefused, LeavesEveryValueUnchanged) {
    Processor p, twin;
    p.prepare();
    twin.prepare();
    ASSERT_EQ(p.setState(1500.0f), kResultOk);
    ASSERT_EQ(twin.setState(1500.0f), kResultOk);
    // This block takes up the 1500 Hz load on both processors, so no earlier load is still waiting
    // when the bad stream arrives.
    render(p, 64);
    render(twin, 64);

    // 300 Hz is valid and differs from both 1500 and the default, so a value that slipped through
    // would be seen.
    MemoryStream stream = MemoryStream::withFloat(300.0f);
    GetParam().make(stream);
    EXPECT_EQ(p.component->vtbl->setState(p.component, stream.stream()), kResultFalse);

    EXPECT_EQ(p.stateHz(), 1500.0f);
    EXPECT_EQ(render(p), render(twin));
    // Checked again because processing a block can itself update the saved cutoff. A refused value
    // kept on the audio side might show only now.
    EXPECT_EQ(p.stateHz(), 1500.0f);
}

// sizeLie is added to the true size of 4, so the rows claim 8, 2^62 + 4 and 3 bytes. The huge one
// would again look like 4 if cut to 32 bits. Rows with readLimit pass the length check and fail on
// the number of bytes delivered.
INSTANTIATE_TEST_SUITE_P(
    Streams, ProcessorStateRefused,
    ::testing::Values(
        RefusedState{"Empty", [](MemoryStream& s) { s.bytes.clear(); }},
        RefusedState{"ThreeBytes", [](MemoryStream& s) { s.bytes.resize(3); }},
        RefusedState{"FiveBytes", [](MemoryStream& s) { s.bytes.push_back(0); }},
        RefusedState{"NaN", [](MemoryStream& s) { s = MemoryStream::withFloat(std::nanf("")); }},
        RefusedState{"NegativeNaN", [](MemoryStream& s) { s = MemoryStream::withFloat(-std::nanf("1")); }},
        RefusedState{"SeekToEndFails", [](MemoryStream& s) { s.failSeekEnd = true; }},
        RefusedState{"SeekToStartFails", [](MemoryStream& s) { s.failSeekSet = true; }},
        RefusedState{"TellFails", [](MemoryStream& s) { s.failTell = true; }},
        RefusedState{"ShortRead", [](MemoryStream& s) { s.readLimit = 2; }},
        RefusedState{"ReadDeliversNothing", [](MemoryStream& s) { s.readLimit = 0; }},
        RefusedState{"SizeLiesLarger", [](MemoryStream& s) { s.sizeLie = 4; }},
        RefusedState{"SizeLiesHuge", [](MemoryStream& s) { s.sizeLie = (int64_t)1 << 62; }},
        RefusedState{"SizeLiesSmaller", [](MemoryStream& s) { s.sizeLie = -1; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessorState, NullStreamsAreRefused) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    EXPECT_EQ(p.component->vtbl->setState(p.component, nullptr), kResultFalse);
    EXPECT_EQ(p.component->vtbl->getState(p.component, nullptr), kResultFalse);
}

// The read starts at the stream's absolute beginning whatever its position,
// and only the byte count decides, not the read's own result code.
TEST(ProcessorState, ReadsTheWholeStreamFromItsStart) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    MemoryStream stream = MemoryStream::withFloat(700.0f);
    // A read from here would find only one of the four bytes.
    stream.position = 3;
    // The stream still delivers all 4 bytes and only reports a failure.
    stream.readResult = kResultFalse;
    ASSERT_EQ(p.component->vtbl->setState(p.component, stream.stream()), kResultOk);
    EXPECT_EQ(stream.position, 4);
    EXPECT_EQ(p.stateHz(), 700.0f);
}

TEST(ProcessorState, ShortWriteFailsWithOneWrite) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    MemoryStream stream;
    stream.writeLimit = 2;
    EXPECT_EQ(p.component->vtbl->getState(p.component, stream.stream()), kResultFalse);
    // The missing two bytes are not sent in a second write. One short write settles the result.
    EXPECT_EQ(stream.writes, 1);
}

// Only the count decides: a write that takes all 4 bytes but reports a
// failure still saves the state.
TEST(ProcessorState, WriteResultCodeIsNotTheVerdict) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    MemoryStream stream;
    stream.writeResult = kResultFalse;
    EXPECT_EQ(p.component->vtbl->getState(p.component, stream.stream()), kResultOk);
    EXPECT_EQ(stream.writes, 1);
    EXPECT_EQ(stream.bytes, floatBytes(1000.0f));
}
