// The edit controller as a host drives it through the loaded bundle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "host_doubles.h"

using namespace vst3;
using namespace hv_test;

namespace {


// Checks one cutoff parameter through raw vtable calls: its interfaces, conversions, texts,
// restored state and handler ownership. The tests on this fixture start from a fresh controller
// that SetUp has initialized, so none depends on what another left behind. Values enter as
// normalized numbers, text or a stream holding a float, and are read back as normalized numbers,
// compared exactly. Refused calls are checked twice: by their result code and by a sentinel or
// earlier value that must survive. The handler test builds its own controller, because it has to
// watch that controller being destroyed.
class ControllerTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes through a null
    // controller pointer. That is why the pointer is asserted before initialize is called.
    void SetUp() override {
        ASSERT_NE(c.edit, nullptr);
        ASSERT_EQ(c.initialize(), kResultOk);
    }
    IEditController* e() { return c.edit; }
    // The stored plain value, seen as the normalized value the controller reports.
    bool holds(double hz) {
        // The expected Hz goes through the controller's own conversion, so both sides carry the
        // same rounding and can be compared with ==. The conversion does not clamp, so an
        // expectation outside 20 to 20000 Hz would not match a clamped value.
        return e()->vtbl->getParamNormalized(e(), cutoffId) == e()->vtbl->plainParamToNormalized(e(), cutoffId, hz);
    }
    tresult setComponentState(MemoryStream& s) { return e()->vtbl->setComponentState(e(), s.stream()); }
    Controller c;
};

}  // namespace

TEST_F(ControllerTest, FacesAndCount) {
    struct {
        Uid iid;
        int face;
    } cases[] = {{FUnknown_iid, 0},       {IPluginBase_iid, 0}, {IEditController_iid, 0}, {IMidiMapping_iid, 1},
                 {IComponent_iid, -1},    {IAudioProcessor_iid, -1}, {IEditController2_iid, -1}};
    // The second face is the pointer-sized slot right after the first: each slot holds its own
    // vtable pointer, and its address serves as an interface pointer.
    void* faces[2] = {e(), (void**)e() + 1};
    // Each query is made through both faces, because the answer must not depend on which one the
    // host holds. A case's face is the index of the pointer expected back; -1 means the interface
    // is refused.
    for (int through = 0; through < 2; through++) {
        for (auto& q : cases) {
            SCOPED_TRACE("face " + std::to_string(through) + ", expected face " + std::to_string(q.face));
            FUnknown* f = (FUnknown*)faces[through];
            void* expected = q.face < 0 ? nullptr : faces[q.face];
            expectQueryAnswer(f, q.iid, expected);
            if (expected) {
                FUnknown* other = (FUnknown*)faces[1 - through];
                // Both faces share one count. The fixture holds one reference and the successful
                // query added a second, so addRef through the other face gives 3, and the two
                // releases lead back to 1, leaving the fixture's reference in place.
                EXPECT_EQ(other->vtbl->addRef(other), 3u);
                EXPECT_EQ(other->vtbl->release(other), 2u);
                EXPECT_EQ(f->vtbl->release(f), 1u);
            }
        }
    }
}

TEST_F(ControllerTest, InitializeTerminate) {
    // The default is 1000 Hz on a logarithmic scale from 20 to 20000 Hz: log(1000/20) / log(1000)
    // = 0.5663. This check allows a few units in the last place; the next demands the exact
    // double.
    EXPECT_DOUBLE_EQ(e()->vtbl->getParamNormalized(e(), cutoffId), 0.5663233347786729);
    EXPECT_EQ(e()->vtbl->getParamNormalized(e(), cutoffId), 0.5663233347786729);
    // Moves the value off its default, so that the checks below can tell a kept value from a reset
    // one.
    ASSERT_EQ(e()->vtbl->setParamNormalized(e(), cutoffId, 0.25), kResultOk);
    HostContext other;
    EXPECT_EQ(e()->vtbl->initialize(e(), other.unknown()), kResultFalse);
    EXPECT_EQ(e()->vtbl->getParamNormalized(e(), cutoffId), 0.25) << "a refused initialize reset the value";
    EXPECT_EQ(e()->vtbl->terminate(e()), kResultOk);
    EXPECT_EQ(e()->vtbl->getParamNormalized(e(), cutoffId), 0.25) << "terminate keeps the value";
    // After terminate a new initialize is accepted, and it is this call, not terminate, that
    // brings the default back.
    EXPECT_EQ(e()->vtbl->initialize(e(), other.unknown()), kResultOk);
    EXPECT_EQ(e()->vtbl->getParamNormalized(e(), cutoffId), 0.5663233347786729);
    EXPECT_EQ(c.context.addRefs + c.context.releases + c.context.queries, 0) << "the context is only remembered";
    // A null context leaves the controller uninitialized.
    e()->vtbl->terminate(e());
    // The call reports success, yet the next initialize is accepted as well instead of giving
    // kResultFalse as it does when a context is already set.
    EXPECT_EQ(e()->vtbl->initialize(e(), nullptr), kResultOk);
    EXPECT_EQ(e()->vtbl->initialize(e(), other.unknown()), kResultOk);
}

TEST_F(ControllerTest, SetParamNormalizedAdjustsAndClamps) {
    struct {
        ParamID id;
        double normalized;
        tresult result;
        // The order of the rows matters: the unknown id in the last row must leave the 632.46 Hz
        // set by the row before it. Normalized 1.0 gives a plain value just under 20000 through
        // rounding, while 1.5 would be about 632456 Hz and is cut to exactly 20000.
        double stored;  // Hz
    } cases[] = {{cutoffId, 1.0, kResultOk, 19999.999999999996}, {cutoffId, 1.5, kResultOk, 20000.0},
                 {cutoffId, -0.5, kResultOk, 20.0},             {cutoffId, 0.5, kResultOk, 632.4555320336758},
                 {12345, 0.1, kResultFalse, 632.4555320336758}};
    for (auto& s : cases) {
        EXPECT_EQ(e()->vtbl->setParamNormalized(e(), s.id, s.normalized), s.result) << s.normalized;
        EXPECT_TRUE(holds(s.stored)) << s.normalized;
    }
    e()->vtbl->setParamNormalized(e(), cutoffId, 1.0);
    // Though the plain value is rounded just below 20000, the value read back is exactly 1.0.
    EXPECT_EQ(e()->vtbl->getParamNormalized(e(), cutoffId), 1.0);
}

TEST_F(ControllerTest, ConversionsAcceptAnyIdAndNeitherAdjustNorClamp) {
    for (ParamID id : {cutoffId, (ParamID)0, (ParamID)0xFFFFFFFF}) {
        EXPECT_EQ(e()->vtbl->normalizedParamToPlain(e(), id, 0.5), 632.4555320336758);
        // 20 * 1000^2 is 20 million Hz, far above the range: limits belong to setting the
        // parameter, not to converting it.
        EXPECT_EQ(e()->vtbl->normalizedParamToPlain(e(), id, 2.0), 19999999.999999993);
        EXPECT_EQ(e()->vtbl->plainParamToNormalized(e(), id, 20000.0), 1.0);
        EXPECT_EQ(e()->vtbl->plainParamToNormalized(e(), id, 1000.0), 0.5663233347786729);
        EXPECT_EQ(e()->vtbl->getParamNormalized(e(), id), 0.5663233347786729);
    }
}

TEST_F(ControllerTest, ParameterInfo) {
    EXPECT_EQ(e()->vtbl->getParameterCount(e()), 1);
    ParameterInfo info;
    for (int32 index : {1, -1, 2}) {
        // The fill pattern shows whether a refused index wrote to the record. For the accepted
        // index below, it proves that the zeros after each text come from the call.
        std::memset(&info, 0xAB, sizeof info);
        EXPECT_EQ(e()->vtbl->getParameterInfo(e(), index, &info), kResultFalse);
        EXPECT_EQ(info.id, 0xABABABABu) << "record written for index " << index;
    }
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(e()->vtbl->getParameterInfo(e(), 0, &info), kResultOk);
    EXPECT_EQ(info.id, cutoffId);
    EXPECT_EQ(utf8(info.title), "Cutoff");
    EXPECT_EQ(utf8(info.shortTitle), "Cutoff");
    EXPECT_EQ(utf8(info.units), "Hz");
    // "Cutoff" fills places 0 to 5, so the rest of both titles must be zero; ORing the two
    // characters checks both at once. The units start at 2, after "Hz".
    for (int i = 6; i < 128; i++) ASSERT_EQ(info.title[i] | info.shortTitle[i], 0) << i;
    for (int i = 2; i < 128; i++) ASSERT_EQ(info.units[i], 0) << i;
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_EQ(info.defaultNormalizedValue, 0.5663233347786729);
    EXPECT_EQ(info.unitId, 0);
    EXPECT_EQ(info.flags, kCanAutomate);
}

TEST_F(ControllerTest, StringByValue) {
    struct {
        double normalized;
        // The texts are cut to two decimals, not rounded: 0.25 is 112.468 Hz and reads "112.46".
        // The default reads "999.99" because converting it back lands a hair under 1000.
        const char* text;
    } cases[] = {{0.0, "20.00"}, {0.25, "112.46"}, {0.5, "632.45"}, {0.5663233347786729, "999.99"}, {1.0, "19999.99"}};
    for (auto& s : cases) {
        String128 text;
        // With no zero left in the buffer, the text can only end where the call wrote its
        // terminator.
        for (TChar& t : text) t = 'x';
        ASSERT_EQ(e()->vtbl->getParamStringByValue(e(), cutoffId, s.normalized, text), kResultOk);
        EXPECT_EQ(utf8(text), s.text);
    }
    String128 text;
    text[0] = 'x';
    EXPECT_EQ(e()->vtbl->getParamStringByValue(e(), 7, 0.5, text), kResultFalse);
    EXPECT_EQ(text[0], 'x');
}

// One text and what parsing it must give. Parsing takes the leading number and ignores what
// follows, so "20Hz" is 20 and ".5e" is 0.5. Zero and negative numbers are refused, as they have
// no logarithm, but positive ones outside the range pass unclamped: "40000" gives log(2000) /
// log(1000) = 1.1003.
struct ValueByStringCase {
    const char* name;
    const char* text;
    tresult result;
    double normalized;  // written only on kResultOk
};

// GoogleTest finds this by argument type and shows the case's name in place of its raw bytes.
void PrintTo(const ValueByStringCase& c, std::ostream* os) { *os << c.name; }

class ControllerValueByString : public ControllerTest, public ::testing::WithParamInterface<ValueByStringCase> {};

TEST_P(ControllerValueByString, ParsesOrFailsWithoutWriting) {
    const ValueByStringCase& v = GetParam();
    // A named string keeps the characters alive during the call; the cast is needed because the
    // interface takes a non-const pointer.
    std::u16string text = utf16(v.text);
    // No row expects this value, so finding it afterwards proves that nothing was written.
    double out = -1234.5;
    EXPECT_EQ(e()->vtbl->getParamValueByString(e(), cutoffId, (TChar*)text.c_str(), &out), v.result);
    if (v.result == kResultOk)
        EXPECT_EQ(out, v.normalized);
    else
        EXPECT_EQ(out, -1234.5) << "a failure wrote a value";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ControllerValueByString,
    ::testing::Values(ValueByStringCase{"Default", "1000", kResultOk, 0.5663233347786729},
                      ValueByStringCase{"Bottom", "20", kResultOk, 0.0},
                      ValueByStringCase{"Top", "20000", kResultOk, 1.0},
                      ValueByStringCase{"TwoDecimals", "1000.00", kResultOk, 0.5663233347786729},
                      ValueByStringCase{"AboveRangeNotClamped", "40000", kResultOk, 1.1003433318879938},
                      ValueByStringCase{"BelowRangeNotClamped", "10", kResultOk, -0.10034333188799373},
                      ValueByStringCase{"LeadingPoint", ".5e", kResultOk, std::log(0.5 / 20.0) / std::log(1000.0)},
                      ValueByStringCase{"TrailingText", "20Hz", kResultOk, 0.0},
                      ValueByStringCase{"Empty", "", kResultFalse, 0},
                      ValueByStringCase{"Letters", "abc", kResultFalse, 0},
                      ValueByStringCase{"Minus", "-", kResultFalse, 0},
                      ValueByStringCase{"Point", ".", kResultFalse, 0},
                      ValueByStringCase{"MinusPoint", "-.", kResultFalse, 0},
                      ValueByStringCase{"LeadingSpace", " 5", kResultFalse, 0},
                      ValueByStringCase{"Plus", "+5", kResultFalse, 0},
                      ValueByStringCase{"Zero", "0", kResultFalse, 0},
                      ValueByStringCase{"MinusZero", "-0", kResultFalse, 0},
                      ValueByStringCase{"Negative", "-12.5", kResultFalse, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, ValueByStringWithAnotherIdFails) {
    std::u16string text = u"1000";
    double out = -1.0;
    EXPECT_EQ(e()->vtbl->getParamValueByString(e(), 1, (TChar*)text.c_str(), &out), kResultFalse);
    EXPECT_EQ(out, -1.0);
}

struct ComponentStateCase {
    const char* name;
    // Gets an empty stream to fill. A function rather than plain bytes lets a row also switch on a
    // stream failure.
    std::function<void(MemoryStream&)> make;
    tresult result;
    double stored;  // Hz after the call; 777 is the value before it
};

void PrintTo(const ComponentStateCase& c, std::ostream* os) { *os << c.name; }

class ControllerComponentState : public ControllerTest, public ::testing::WithParamInterface<ComponentStateCase> {};

TEST_P(ControllerComponentState, FollowsTheProcessorState) {
    // Starts from a value that no accepted row expects, so 777 Hz afterwards means the state was
    // refused and the old value kept.
    MemoryStream before = MemoryStream::withFloat(777.0f);
    ASSERT_EQ(setComponentState(before), kResultOk);
    MemoryStream s;
    GetParam().make(s);
    EXPECT_EQ(setComponentState(s), GetParam().result);
    EXPECT_TRUE(holds(GetParam().stored));
}

// Numbers outside the range are accepted and clamped, infinity included, while NaN is refused. The
// failing streams from SeekFails on hold a good 1500 Hz, so only the failure itself can explain
// the refusal.
INSTANTIATE_TEST_SUITE_P(
    Streams, ControllerComponentState,
    ::testing::Values(
        ComponentStateCase{"Hz5", [](MemoryStream& s) { s = MemoryStream::withFloat(5.0f); }, kResultOk, 20.0},
        ComponentStateCase{"Hz30000", [](MemoryStream& s) { s = MemoryStream::withFloat(30000.0f); }, kResultOk,
                           20000.0},
        ComponentStateCase{"Hz1500", [](MemoryStream& s) { s = MemoryStream::withFloat(1500.0f); }, kResultOk,
                           1500.0},
        ComponentStateCase{"PlusInfinity",
                           [](MemoryStream& s) { s = MemoryStream::withFloat(std::numeric_limits<float>::infinity()); },
                           kResultOk, 20000.0},
        ComponentStateCase{"EightBytesUsesTheFirstFour",
                           [](MemoryStream& s) {
                               s = MemoryStream::withFloat(1500.0f);
                               // Four more bytes follow the float; the result must still be 1500
                               // Hz.
                               s.bytes.insert(s.bytes.end(), {0, 0, 0x80, 0x7F});
                           },
                           kResultOk, 1500.0},
        ComponentStateCase{"NaN", [](MemoryStream& s) { s = MemoryStream::withFloat(std::nanf("")); }, kResultFalse,
                           777.0},
        ComponentStateCase{"Empty", [](MemoryStream&) {}, kResultFalse, 777.0},
        ComponentStateCase{"ThreeBytes", [](MemoryStream& s) { s.bytes = {0, 0, 0x7A}; }, kResultFalse, 777.0},
        ComponentStateCase{"SeekFails",
                           [](MemoryStream& s) {
                               s = MemoryStream::withFloat(1500.0f);
                               s.failSeekEnd = true;
                           },
                           kResultFalse, 777.0},
        ComponentStateCase{"TellFails",
                           [](MemoryStream& s) {
                               s = MemoryStream::withFloat(1500.0f);
                               s.failTell = true;
                           },
                           kResultFalse, 777.0},
        ComponentStateCase{"ShortRead",
                           [](MemoryStream& s) {
                               s = MemoryStream::withFloat(1500.0f);
                               // The stream holds all four bytes, but a read gives fewer than a
                               // float needs; a partly read value must not be stored.
                               s.readLimit = 3;
                           },
                           kResultFalse, 777.0},
        // Only the first 4 bytes are read: what a stream claims beyond them
        // is never asked for.
        ComponentStateCase{"SizeLiesLarger",
                           [](MemoryStream& s) {
                               s = MemoryStream::withFloat(1500.0f);
                               s.sizeLie = 8;
                           },
                           kResultOk, 1500.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, ComponentStateWorksUninitializedAndRefusesNull) {
    EXPECT_EQ(e()->vtbl->setComponentState(e(), nullptr), kResultFalse);
    // The state must be accepted after terminate too, so restoring it does not depend on an
    // initialized controller.
    e()->vtbl->terminate(e());
    MemoryStream s = MemoryStream::withFloat(1500.0f);
    EXPECT_EQ(setComponentState(s), kResultOk);
    EXPECT_TRUE(holds(1500.0));
}

TEST_F(ControllerTest, ControllerStateAndViewAndMidi) {
    MemoryStream s = MemoryStream::withFloat(1500.0f);
    EXPECT_EQ(e()->vtbl->setState(e(), s.stream()), kNotImplemented);
    EXPECT_EQ(e()->vtbl->getState(e(), s.stream()), kNotImplemented);
    // Neither call may touch the stream before answering that it is not implemented.
    EXPECT_EQ(s.reads + s.writes + s.seeks + s.tells, 0);
    EXPECT_EQ(e()->vtbl->createView(e(), "editor"), nullptr);
    void* obj = nullptr;
    ASSERT_EQ(e()->vtbl->queryInterface(e(), iidOf(IMidiMapping_iid), &obj), kResultOk);
    IMidiMapping* midi = (IMidiMapping*)obj;
    // A mark that must survive the refused assignment.
    ParamID id = 42;
    EXPECT_EQ(midi->vtbl->getMidiControllerAssignment(midi, 0, 0, 7, &id), kInvalidArgument);
    EXPECT_EQ(id, 42u);
    midi->vtbl->release(midi);
}

// The one counted reference: taken once, given back on replacement and by
// the final release.
TEST(ControllerHandler, CountedReferenceIsGivenBack) {
    // Declared outside the block so that both outlive the controller, whose final release still
    // calls into g.
    CountingHandler h, g;
    {
        Controller c;
        ASSERT_NE(c.edit, nullptr);
        IEditController* e = c.edit;
        EXPECT_EQ(e->vtbl->setComponentHandler(e, &h), kResultOk);
        // Setting the same handler again must not take a second reference, hence one addRef after
        // two calls.
        EXPECT_EQ(e->vtbl->setComponentHandler(e, &h), kResultOk);
        EXPECT_EQ(h.addRefs, 1);
        EXPECT_EQ(e->vtbl->setComponentHandler(e, nullptr), kResultOk);
        EXPECT_EQ(h.releases, 1);
        EXPECT_EQ(e->vtbl->setComponentHandler(e, nullptr), kResultOk);
        EXPECT_EQ(e->vtbl->setComponentHandler(e, &h), kResultOk);
        // Replacing h with g gives back h's second reference and takes one on g.
        EXPECT_EQ(e->vtbl->setComponentHandler(e, &g), kResultOk);
        EXPECT_EQ(h.held(), 0);
        EXPECT_EQ(g.held(), 1);
        c.initialize();
        e->vtbl->terminate(e);
        EXPECT_EQ(g.held(), 1) << "terminate keeps the handler";
    }
    EXPECT_EQ(g.held(), 0) << "the final release gave the handler back";
    EXPECT_EQ(h.held(), 0);
    EXPECT_EQ(h.calls + g.calls, 0) << "the controller never calls the host";
}
