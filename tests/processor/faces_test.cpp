// The processor's faces, reference count, initialize/terminate, buses,
// arrangements and small queries, as a host reaches them.
#include <gtest/gtest.h>

#include <cstring>

#include "host_doubles.h"

using namespace vst3;
using namespace hv_test;

namespace {

// Creates a processor through the factory with the IComponent face and no
// other reference: count 1.
IComponent* createComponent() {
    IPluginFactory3* factory = loadedFactory();
    void* obj = nullptr;
    // A missing factory or a refused creation gives null, which the callers' ASSERT_NE turns into
    // a test failure before any vtable is used. The caller owns the single reference and has to
    // release it.
    if (!factory || factory->vtbl->createInstance(factory, fid(pluginCid), fid(IComponent_iid), &obj) != kResultOk)
        return nullptr;
    return (IComponent*)obj;
}

// The count has no getter, so it is read from what release returns: with a count of 2, addRef
// makes it 3 and release returns 2. The net change is zero. The caller must hold a reference,
// since the object has to be alive for the first call.
uint32 countOf(IComponent* c) {
    c->vtbl->addRef(c);
    return c->vtbl->release(c);
}

// One interface id and the face a query for it must return, whichever face the query goes through.
struct QueryCase {
    const char* name;
    Uid iid;
    int face;  // word index of the face in the object, -1: none
};

// FUnknown and IPluginBase share word 0 with IComponent, so asking for FUnknown through the second
// or third face must still lead back to the first. The entries with -1 must be refused.
const QueryCase queryCases[] = {
    {"FUnknown", FUnknown_iid, 0},
    {"IPluginBase", IPluginBase_iid, 0},
    {"IComponent", IComponent_iid, 0},
    {"IAudioProcessor", IAudioProcessor_iid, 1},
    {"IProcessContextRequirements", IProcessContextRequirements_iid, 2},
    {"IEditController", IEditController_iid, -1},
    {"IConnectionPoint", IConnectionPoint_iid, -1},
    {"IMidiMapping", IMidiMapping_iid, -1},
    {"IBStream", IBStream_iid, -1},
};

// Bus addresses a host may send: the two buses there are, with their names,
// and addresses of none (another index or direction, another media type).
struct BusAddress {
    MediaType type;
    BusDirection dir;
    int32 index;
    const char* name;  // null: no such bus
};

// Shared by the getBusInfo and activateBus tests, so both calls have to agree on which addresses
// exist. Direction 2 is neither input nor output, and index -1 checks that the lower bound is
// tested as well as the upper one.
const BusAddress busAddresses[] = {
    {kAudio, kInput, 0, "Input"},  {kAudio, kOutput, 0, "Output"}, {kAudio, kInput, 1, nullptr},
    {kAudio, kOutput, 1, nullptr}, {kAudio, kInput, -1, nullptr},  {kAudio, kOutput, -1, nullptr},
    {kEvent, kInput, 0, nullptr},  {kAudio, 2, 0, nullptr}};

}  // namespace

// Every face answers every query alike, and all share one count.
TEST(ProcessorFaces, EveryFaceGivesTheSameAnswersAndSharesOneCount) {
    IComponent* c = createComponent();
    ASSERT_NE(c, nullptr);
    // The object starts with one vtable pointer per face, so face k lies k pointers after the
    // component pointer.
    void* faces[3] = {c, (void**)c + 1, (void**)c + 2};
    for (int through = 0; through < 3; through++) {
        for (const QueryCase& q : queryCases) {
            SCOPED_TRACE(std::string(q.name) + " through face " + std::to_string(through));
            FUnknown* f = (FUnknown*)faces[through];
            void* expected = q.face < 0 ? nullptr : faces[q.face];
            expectQueryAnswer(f, q.iid, expected);
            if (!expected) {
                // A refused query must not leave a reference behind.
                EXPECT_EQ(countOf(c), 1u);
            } else {
                // One reference from creation and one from the query, which the release below
                // gives back so that the next case starts at 1 again.
                EXPECT_EQ(countOf(c), 2u);
                // Given back through a different face than it was taken.
                FUnknown* other = (FUnknown*)faces[(through + 1) % 3];
                // With through = 2 the index is (2 + 1) % 3 = 0, so the release goes through the
                // component face.
                EXPECT_EQ(other->vtbl->release(other), 1u);
            }
        }
    }
    // Only the creation reference is left here; a result other than 0 means that some query or
    // release went unbalanced.
    EXPECT_EQ(c->vtbl->release(c), 0u);
}

// The count runs 1 after creation, 2 after the query, then 1 and 0. Both releases go through the
// component, although the second reference was handed out as an audio processor pointer.
TEST(ProcessorFaces, AudioProcessorThroughContextRequirementsFaceThenReleaseThroughComponent) {
    IComponent* c = createComponent();
    ASSERT_NE(c, nullptr);
    void* obj = nullptr;
    FUnknown* reqs = (FUnknown*)((void**)c + 2);
    ASSERT_EQ(reqs->vtbl->queryInterface(reqs, iidOf(IAudioProcessor_iid), &obj), kResultOk);
    EXPECT_EQ(obj, (void*)((void**)c + 1));
    EXPECT_EQ(countOf(c), 2u);
    EXPECT_EQ(c->vtbl->release(c), 1u);
    EXPECT_EQ(c->vtbl->release(c), 0u);
}

TEST(ProcessorLifecycle, SecondInitializeIsRefusedAndTerminateAllowsAnother) {
    Processor p;
    ASSERT_NE(p.component, nullptr);
    // A context of its own, so that the calls made on either context can be counted after both
    // have been in use.
    HostContext second;
    EXPECT_EQ(p.initialize(), kResultOk);
    EXPECT_EQ(p.component->vtbl->initialize(p.component, second.unknown()), kResultFalse);
    EXPECT_EQ(p.component->vtbl->terminate(p.component), kResultOk);
    EXPECT_EQ(p.component->vtbl->initialize(p.component, second.unknown()), kResultOk);
    // The context is borrowed, never counted.
    EXPECT_EQ(p.context.addRefs + second.addRefs, 0);
    EXPECT_EQ(p.context.releases + second.releases, 0);
    EXPECT_EQ(p.context.queries + second.queries, 0);
}

// After a null context the next initialize still succeeds, whereas after a real one it would
// return kResultFalse.
TEST(ProcessorLifecycle, NullContextInitializesButLeavesTheObjectUninitialized) {
    Processor p;
    ASSERT_NE(p.component, nullptr);
    EXPECT_EQ(p.component->vtbl->initialize(p.component, nullptr), kResultOk);
    EXPECT_EQ(p.initialize(), kResultOk);
}

// The reference processor never leaves the default cutoff, while the other one goes through 300
// Hz, a processed block and terminate before it is prepared again.
TEST(ProcessorLifecycle, InitializeAfterTerminateRestoresTheDefaultEverywhere) {
    Processor reference, p;
    reference.prepare();
    p.prepare();
    ASSERT_EQ(p.setState(300.0f), kResultOk);
    MonoBlock warm(64);
    warm.in[0] = 1.0f;
    p.process(warm.prepare());  // the engine now filters at 300 Hz
    ASSERT_EQ(p.stateHz(), 300.0f);

    // Terminate has to come before the second prepare, because an object that is still initialized
    // refuses another initialize.
    p.component->vtbl->setActive(p.component, 0);
    p.component->vtbl->terminate(p.component);
    p.prepare();
    EXPECT_EQ(p.stateHz(), 1000.0f);

    MonoBlock a(256), b(256);
    // A repeating ramp from -0.8 to 0.8 that jumps back every 17 samples: i = 16 gives 0.8 and i =
    // 17 gives -0.8 again. Both blocks get identical input.
    for (int i = 0; i < 256; i++) a.in[i] = b.in[i] = (i % 17) * 0.1f - 0.8f;
    reference.process(a.prepare());
    p.process(b.prepare());
    // The comparison is exact, so filter memory left over from the warm-up impulse would show up
    // as well as a wrong cutoff.
    EXPECT_EQ(a.out, b.out) << "engine did not return to 1000 Hz";
}

TEST(ProcessorQueries, ControllerClassId) {
    Processor p;
    ASSERT_NE(p.component, nullptr);
    TUID cid;
    ASSERT_EQ(p.component->vtbl->getControllerClassId(p.component, cid), kResultOk);
    EXPECT_EQ(std::memcmp(cid, controllerCid.bytes, 16), 0);
    // A null destination is answered with kResultFalse, not with kInvalidArgument.
    EXPECT_EQ(p.component->vtbl->getControllerClassId(p.component, nullptr), kResultFalse);
}

// The buses are fixed, so they can be counted before initialize. An unknown media type or
// direction yields 0, since the return value is a count and carries no error code.
TEST(ProcessorQueries, BusCount) {
    Processor p;
    ASSERT_NE(p.component, nullptr);
    struct {
        MediaType type;
        BusDirection dir;
        int32 count;
    } cases[] = {{kAudio, kInput, 1}, {kAudio, kOutput, 1}, {kEvent, kInput, 0},
                 {kEvent, kOutput, 0}, {kAudio, 2, 0},     {kAudio, -1, 0}, {2, kInput, 0}};
    for (auto& c : cases)
        EXPECT_EQ(p.component->vtbl->getBusCount(p.component, c.type, c.dir), c.count) << c.type << "/" << c.dir;
}

TEST(ProcessorQueries, BusInfo) {
    Processor p;
    ASSERT_NE(p.component, nullptr);
    for (auto& c : busAddresses) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.dir) + "/" + std::to_string(c.index));
        BusInfo info;
        // The fill pattern makes writes visible: a refused call must leave all of it, and a
        // successful one must replace it.
        std::memset(&info, 0xAB, sizeof info);
        tresult r = p.component->vtbl->getBusInfo(p.component, c.type, c.dir, c.index, &info);
        if (!c.name) {
            EXPECT_EQ(r, kInvalidArgument);
            const uint8_t* raw = (const uint8_t*)&info;
            for (size_t i = 0; i < sizeof info; i++) ASSERT_EQ(raw[i], 0xAB) << "record written at " << i;
            continue;
        }
        ASSERT_EQ(r, kResultOk);
        EXPECT_EQ(info.mediaType, kAudio);
        EXPECT_EQ(info.direction, c.dir);
        EXPECT_EQ(info.channelCount, 1);
        EXPECT_EQ(utf8(info.name), c.name);
        // The rest of the 128-character name must be zero, for "Input" from index 5 on, so no fill
        // bytes remain behind the text.
        for (size_t i = std::strlen(c.name); i < 128; i++) ASSERT_EQ(info.name[i], 0) << i;
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, kDefaultActive);
    }
}

TEST(ProcessorQueries, ActivateBus) {
    Processor p;
    ASSERT_NE(p.component, nullptr);
    for (auto& c : busAddresses)
        EXPECT_EQ(p.component->vtbl->activateBus(p.component, c.type, c.dir, c.index, 1),
                  c.name ? kResultOk : kInvalidArgument)
            << c.type << "/" << c.dir << "/" << c.index;
}

TEST(ProcessorQueries, BusArrangements) {
    Processor p;
    ASSERT_NE(p.audio, nullptr);
    struct {
        std::vector<SpeakerArrangement> ins, outs;
        // The counts are passed separately from the lists, so a case can claim -1 buses while its
        // pointers stay valid.
        int32 numIns, numOuts;
        tresult result;
    } cases[] = {
        {{kSpeakerM}, {kSpeakerM}, 1, 1, kResultOk},
        {{kSpeakerM}, {kSpeakerArrStereo}, 1, 1, kResultFalse},
        {{kSpeakerArrStereo}, {kSpeakerM}, 1, 1, kResultFalse},
        {{}, {}, 0, 0, kResultFalse},
        {{kSpeakerM, kSpeakerM}, {kSpeakerM}, 2, 1, kResultFalse},
        {{kSpeakerM}, {kSpeakerM}, -1, 1, kInvalidArgument},
        {{kSpeakerM}, {kSpeakerM}, 1, -1, kInvalidArgument},
    };
    for (auto& c : cases) {
        // Padding to four entries gives even the empty lists a non-null pointer, so the result
        // depends on the counts and arrangements alone.
        c.ins.resize(4);
        c.outs.resize(4);
        EXPECT_EQ(p.audio->vtbl->setBusArrangements(p.audio, c.ins.data(), c.numIns, c.outs.data(), c.numOuts),
                  c.result)
            << c.numIns << " in, " << c.numOuts << " out";
    }

    struct {
        BusDirection dir;
        int32 index;
        tresult result;
    } gets[] = {{kInput, 0, kResultOk},          {kOutput, 0, kResultOk},        {kOutput, 1, kInvalidArgument},
                {kInput, -1, kInvalidArgument},  {2, 0, kInvalidArgument}};
    for (auto& g : gets) {
        // A marker value that must survive a refused call.
        SpeakerArrangement arr = 12345;
        EXPECT_EQ(p.audio->vtbl->getBusArrangement(p.audio, g.dir, g.index, &arr), g.result);
        EXPECT_EQ(arr, g.result == kResultOk ? (SpeakerArrangement)kSpeakerM : 12345u);
    }
}

TEST(ProcessorQueries, SmallQueries) {
    Processor p;
    ASSERT_NE(p.audio, nullptr);
    EXPECT_EQ(p.audio->vtbl->canProcessSampleSize(p.audio, kSample32), kResultOk);
    EXPECT_EQ(p.audio->vtbl->canProcessSampleSize(p.audio, kSample64), kNotImplemented);
    EXPECT_EQ(p.audio->vtbl->canProcessSampleSize(p.audio, 7), kNotImplemented);
    EXPECT_EQ(p.audio->vtbl->getLatencySamples(p.audio), 0u);
    EXPECT_EQ(p.audio->vtbl->getTailSamples(p.audio), 0u);
    EXPECT_EQ(p.audio->vtbl->setProcessing(p.audio, 1), kNotImplemented);
    EXPECT_EQ(p.audio->vtbl->setProcessing(p.audio, 0), kNotImplemented);
    EXPECT_EQ(p.component->vtbl->setIoMode(p.component, 0), kNotImplemented);
    // The sevens in the output record show that an unimplemented call leaves its media type alone.
    RoutingInfo in{}, out{7, 7, 7};
    EXPECT_EQ(p.component->vtbl->getRoutingInfo(p.component, &in, &out), kNotImplemented);
    EXPECT_EQ(out.mediaType, 7);

    void* obj = nullptr;
    ASSERT_EQ(p.component->vtbl->queryInterface(p.component, iidOf(IProcessContextRequirements_iid), &obj),
              kResultOk);
    IProcessContextRequirements* reqs = (IProcessContextRequirements*)obj;
    EXPECT_EQ(reqs->vtbl->getProcessContextRequirements(reqs), 0u);
    // Gives back the reference the query added, which the Processor helper does not know about.
    reqs->vtbl->release(reqs);
}
