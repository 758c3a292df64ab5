// createInstance through the loaded bundle's factory: which class, which
// face, what count, and what is refused.
#include <gtest/gtest.h>

#include <cstring>

#include "host_doubles.h"

using namespace vst3;
using namespace hv_test;

namespace {

// One row of the table, one createInstance call with its expected answer. On success face tells
// where the returned pointer sits in the object, and objUntouched is not read; on failure it is
// the other way round.
struct CreateCase {
    const char* name;
    Uid cid;
    Uid iid;
    tresult result;
    int face;  // word index of the returned face in the object
    bool objUntouched;  // on failure: *obj left as it was (else set to null)
};

void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

const Uid unknownCid = makeUid(0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF);

// The count has no getter, so it is read from what release returns after a matching addRef. An
// object held once goes 1, 2, 1 and is left as it was.
uint32 countOf(FUnknown* f) {
    f->vtbl->addRef(f);
    return f->vtbl->release(f);
}

}  // namespace

class CreateInstance : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateInstance, ChoosesClassAndFace) {
    const CreateCase& c = GetParam();
    IPluginFactory3* factory = loadedFactory();
    ASSERT_NE(factory, nullptr);
    // A non-null marker that is never dereferenced. Starting from null, "left as it was" and "set
    // to null" would look the same.
    void* sentinel = (void*)0x1234;
    void* obj = sentinel;
    ASSERT_EQ(factory->vtbl->createInstance(factory, fid(c.cid), fid(c.iid), &obj), c.result);
    if (c.result != kResultOk) {
        // The table expects two kinds of refusal: a known class without the asked face leaves *obj
        // alone, an unknown class nulls it.
        EXPECT_EQ(obj, c.objUntouched ? sentinel : nullptr);
        return;
    }
    ASSERT_NE(obj, nullptr);
    FUnknown* face = (FUnknown*)obj;
    // Faces are pointer-sized words in a row, so stepping back c.face words gives the object's
    // start. IAudioProcessor, face 1, lies one pointer past it.
    FUnknown* start = (FUnknown*)((void**)obj - c.face);
    EXPECT_EQ(countOf(face), 1u);

    // The object answers for its class: the start is its identity face.
    void* again = nullptr;
    ASSERT_EQ(face->vtbl->queryInterface(face, (const int8*)FUnknown_iid.bytes, &again), kResultOk);
    EXPECT_EQ(again, (void*)start);
    // queryInterface added a reference, so the count went from 1 to 2 and this release must answer
    // 1.
    EXPECT_EQ(start->vtbl->release(start), 1u);

    // Whatever is not the processor is taken for the controller, which holds because the rows that
    // succeed use these two classes alone. A third class would need its own branch here.
    bool processor = std::memcmp(c.cid.bytes, pluginCid.bytes, 16) == 0;
    const Uid& classFace = processor ? IComponent_iid : IEditController_iid;
    ASSERT_EQ(face->vtbl->queryInterface(face, (const int8*)classFace.bytes, &again), kResultOk);
    EXPECT_EQ(again, (void*)start);
    // Gives back the reference from the second query; without it the last release would answer 1,
    // not 0.
    start->vtbl->release(start);

    // One release through the face handed out frees it.
    EXPECT_EQ(face->vtbl->release(face), 0u);
}

// Each row's name becomes the test's suffix, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateInstance,
    ::testing::Values(
        CreateCase{"ProcessorIComponent", pluginCid, IComponent_iid, kResultOk, 0, false},
        CreateCase{"ProcessorFUnknown", pluginCid, FUnknown_iid, kResultOk, 0, false},
        CreateCase{"ProcessorIPluginBase", pluginCid, IPluginBase_iid, kResultOk, 0, false},
        CreateCase{"ProcessorIAudioProcessor", pluginCid, IAudioProcessor_iid, kResultOk, 1, false},
        CreateCase{"ProcessorIProcessContextRequirements", pluginCid, IProcessContextRequirements_iid, kResultOk, 2,
                   false},
        CreateCase{"ProcessorIEditController", pluginCid, IEditController_iid, kNoInterface, 0, true},
        CreateCase{"ProcessorIMidiMapping", pluginCid, IMidiMapping_iid, kNoInterface, 0, true},
        CreateCase{"ControllerIEditController", controllerCid, IEditController_iid, kResultOk, 0, false},
        CreateCase{"ControllerFUnknown", controllerCid, FUnknown_iid, kResultOk, 0, false},
        CreateCase{"ControllerIPluginBase", controllerCid, IPluginBase_iid, kResultOk, 0, false},
        CreateCase{"ControllerIMidiMapping", controllerCid, IMidiMapping_iid, kNoInterface, 0, true},
        CreateCase{"ControllerIComponent", controllerCid, IComponent_iid, kNoInterface, 0, true},
        CreateCase{"UnknownClass", unknownCid, FUnknown_iid, kNoInterface, 0, false},
        CreateCase{"FactoryIsNoClass", makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F), FUnknown_iid,
                   kNoInterface, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A class ID that differs in its last byte only is another class.
TEST(CreateInstanceIds, EveryByteCounts) {
    IPluginFactory3* factory = loadedFactory();
    ASSERT_NE(factory, nullptr);
    for (int i = 0; i < 16; i++) {
        // Copied afresh each round, so exactly one byte differs from the real ID.
        Uid cid = pluginCid;
        cid.bytes[i] ^= 0x01;
        void* obj = (void*)0x1;
        EXPECT_EQ(factory->vtbl->createInstance(factory, fid(cid), fid(IComponent_iid), &obj), kNoInterface) << i;
        EXPECT_EQ(obj, nullptr);
        Uid iid = IComponent_iid;
        iid.bytes[i] ^= 0x80;
        obj = (void*)0x1;
        EXPECT_EQ(factory->vtbl->createInstance(factory, fid(pluginCid), fid(iid), &obj), kNoInterface) << i;
        EXPECT_EQ(obj, (void*)0x1);
    }
}

TEST(CreateInstanceIds, TwoCallsGiveIndependentObjects) {
    Processor a, b;
    ASSERT_NE(a.component, nullptr);
    ASSERT_NE(b.component, nullptr);
    EXPECT_NE(a.component, b.component);
    a.initialize();
    b.initialize();
    ASSERT_EQ(a.setState(300.0f), kResultOk);
    EXPECT_EQ(a.stateHz(), 300.0f);
    // After the state went to a alone, b must still answer the default.
    EXPECT_EQ(b.stateHz(), 1000.0f);

    Controller x, y;
    ASSERT_NE(x.edit, nullptr);
    x.initialize();
    y.initialize();
    x.edit->vtbl->setParamNormalized(x.edit, hv_test::cutoffId, 0.0);
    EXPECT_EQ(x.edit->vtbl->getParamNormalized(x.edit, 0), 0.0);
    // The default of 1000 Hz on a logarithmic scale from 20 to 20000 Hz: log10(1000 / 20) /
    // log10(20000 / 20) = 1.69897 / 3 = 0.56632.
    EXPECT_EQ(y.edit->vtbl->getParamNormalized(y.edit, 0), 0.5663233347786729);
}

// The whole road a host takes: create both, initialize, configure, process,
// save, hand the state to the controller.
TEST(CreateInstanceIds, ProcessorStateReachesTheController) {
    Processor p;
    Controller c;
    p.prepare();
    ASSERT_EQ(c.initialize(), kResultOk);
    ParamChanges changes;
    changes.add({{0, 0.25}});
    MonoBlock block(32);
    // The change travels with the block, so this call must come before getState for the new cutoff
    // to be saved.
    p.process(block.prepare(&changes));
    MemoryStream state;
    ASSERT_EQ(p.component->vtbl->getState(p.component, state.stream()), kResultOk);
    ASSERT_EQ(c.edit->vtbl->setComponentState(c.edit, state.stream()), kResultOk);
    // The stream carries a cutoff, not the normalized 0.25, so the expected value takes the same
    // way: to the stored cutoff and back through the controller's own conversion.
    EXPECT_EQ(c.edit->vtbl->getParamNormalized(c.edit, hv_test::cutoffId),
              c.edit->vtbl->plainParamToNormalized(c.edit, 0, (double)storedCutoff(0.25)));
}
