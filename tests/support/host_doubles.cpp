/*
 * Implements the host side of the plug-in interfaces as C-style objects: free functions with the
 * VST3 calling convention fill constant tables, and each double's constructor stores the matching
 * table in `vtbl`. A call from the plug-in arrives with the interface pointer, which the functions
 * cast back to the double to reach its test data and counters. The owning test controls each
 * double's lifetime, so reference calls count or return a fixed number and never delete. The
 * wrappers work in the other direction: they obtain plug-in objects from the module's factory,
 * drive them through their tables and release them on destruction.
 */
#include "host_doubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "loaded_module.h"

using namespace vst3;

namespace hv_test {

namespace {

// A double answers a query for FUnknown and for its own interface with
// itself, and any other with kNoInterface.
template <typename Face>
tresult answerQuery(Face* that, const TUID iid, void** obj, const Uid& own) {
    // Takes no reference itself; a double that counts references adds that in its own query
    // function.
    if (uidEqual(iid, FUnknown_iid) || uidEqual(iid, own)) {
        *obj = that;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

}  // namespace

// ------------------------------------------------------ parameter changes

namespace {

ParamQueue* asQueue(IParamValueQueue* that) { return static_cast<ParamQueue*>(that); }

tresult VST3_API queueQuery(IParamValueQueue* that, const TUID iid, void** obj) {
    return answerQuery(that, iid, obj, IParamValueQueue_iid);
}
// Serves as both addRef and release. The constant 1 fits an object whose storage belongs to its
// ParamChanges and outlives any release.
uint32 VST3_API queueRef(IParamValueQueue*) { return 1; }
ParamID VST3_API queueId(IParamValueQueue* that) { return asQueue(that)->id; }
int32 VST3_API queuePointCount(IParamValueQueue* that) { return (int32)asQueue(that)->points.size(); }

tresult VST3_API queueGetPoint(IParamValueQueue* that, int32 index, int32* sampleOffset, ParamValue* value) {
    ParamQueue* q = asQueue(that);
    // The default failPoint of -1 never matches, because negative indices are already refused. A
    // refused call leaves both outputs unwritten.
    if (index < 0 || index >= (int32)q->points.size() || index == q->failPoint) return kResultFalse;
    *sampleOffset = q->points[(size_t)index].first;
    *value = q->points[(size_t)index].second;
    return kResultOk;
}

tresult VST3_API queueAddPoint(IParamValueQueue*, int32, ParamValue, int32*) { return kResultFalse; }

// Filled by position, so the order must follow the interface's. Entries with the same signature,
// such as the two reference calls, could be swapped without a compile error.
const IParamValueQueueVtbl queueVtbl = {queueQuery,      queueRef,      queueRef,     queueId,
                                        queuePointCount, queueGetPoint, queueAddPoint};

ParamChanges* asChanges(IParameterChanges* that) { return static_cast<ParamChanges*>(that); }

tresult VST3_API changesQuery(IParameterChanges* that, const TUID iid, void** obj) {
    return answerQuery(that, iid, obj, IParameterChanges_iid);
}
uint32 VST3_API changesRef(IParameterChanges*) { return 1; }

int32 VST3_API changesCount(IParameterChanges* that) {
    ParamChanges* c = asChanges(that);
    // INT32_MIN means "not set", which leaves 0, other negative numbers and counts beyond the real
    // queues free for a test to report.
    return c->countOverride != INT32_MIN ? c->countOverride : (int32)c->queues.size();
}

IParamValueQueue* VST3_API changesData(IParameterChanges* that, int32 index) {
    ParamChanges* c = asChanges(that);
    // Checks against the real number of queues, not the reported count, so an inflated
    // countOverride yields null for the extra indices.
    if (index < 0 || index >= (int32)c->queues.size()) return nullptr;
    for (int32 n : c->nullAt)
        if (n == index) return nullptr;
    return &c->queues[(size_t)index];
}

IParamValueQueue* VST3_API changesAdd(IParameterChanges*, const ParamID*, int32*) { return nullptr; }

const IParameterChangesVtbl changesVtbl = {changesQuery, changesRef, changesRef, changesCount, changesData, changesAdd};

}  // namespace

ParamQueue::ParamQueue(ParamID id_, std::vector<std::pair<int32_t, double>> points_)
    : id(id_), points(std::move(points_)) {
    vtbl = &queueVtbl;
}

ParamChanges::ParamChanges() { vtbl = &changesVtbl; }

ParamQueue& ParamChanges::add(std::vector<std::pair<int32_t, double>> points, ParamID id) {
    // The deque keeps earlier elements in place when it grows at the end, so references returned
    // by previous calls stay valid; a vector could move them.
    queues.emplace_back(id, std::move(points));
    return queues.back();
}

void ParamChanges::addNull() {
    // The index is recorded before the placeholder is added. After two add calls this stores 2,
    // the count becomes 3, and the next add gets index 3.
    nullAt.push_back((int32_t)queues.size());
    queues.emplace_back(0, std::vector<std::pair<int32_t, double>>{});
}

// ------------------------------------------------- handler and host context

namespace {

CountingHandler* asHandler(IComponentHandler* that) { return static_cast<CountingHandler*>(that); }

tresult VST3_API handlerQuery(IComponentHandler* that, const TUID, void** obj) {
    // Refuses every interface, even FUnknown, and counts the attempt as a call.
    asHandler(that)->calls++;
    *obj = nullptr;
    return kNoInterface;
}
uint32 VST3_API handlerAddRef(IComponentHandler* that) { return (uint32)(++asHandler(that)->addRefs + 1); }
uint32 VST3_API handlerRelease(IComponentHandler* that) {
    CountingHandler* h = asHandler(that);
    h->releases++;
    // Starts from one reference held by the test: after one addRef and one release this returns 1,
    // so a balanced plug-in never sees 0.
    return (uint32)(1 + h->addRefs - h->releases);
}
tresult VST3_API handlerEdit(IComponentHandler* that, ParamID) { return asHandler(that)->calls++, kResultOk; }
tresult VST3_API handlerPerform(IComponentHandler* that, ParamID, ParamValue) {
    return asHandler(that)->calls++, kResultOk;
}
tresult VST3_API handlerRestart(IComponentHandler* that, int32) { return asHandler(that)->calls++, kResultOk; }

// handlerEdit fills two slots because both take just a parameter ID and only need counting.
const IComponentHandlerVtbl handlerVtbl = {handlerQuery, handlerAddRef, handlerRelease, handlerEdit,
                                           handlerPerform, handlerEdit, handlerRestart};

HostContext* asContext(IHostApplication* that) { return static_cast<HostContext*>(that); }

// A query that finds the context takes a reference.
tresult VST3_API contextQuery(IHostApplication* that, const TUID iid, void** obj) {
    HostContext* c = asContext(that);
    c->queries++;
    const tresult r = answerQuery(that, iid, obj, IHostApplication_iid);
    if (r == kResultOk) c->addRefs++;
    return r;
}
// Returns the running total of addRef calls, not the references outstanding; contextRelease
// likewise returns its own total. Tests compare the two counters.
uint32 VST3_API contextAddRef(IHostApplication* that) { return (uint32)++asContext(that)->addRefs; }
uint32 VST3_API contextRelease(IHostApplication* that) { return (uint32)++asContext(that)->releases; }
tresult VST3_API contextName(IHostApplication*, TChar* name) {
    const char16_t text[] = u"hv test host";
    // Copies the terminator too: 12 characters plus the zero are 13 units, or 26 bytes, so the
    // caller's buffer must hold at least that.
    std::memcpy(name, text, sizeof text);
    return kResultOk;
}
tresult VST3_API contextCreate(IHostApplication*, TUID, TUID, void** obj) {
    *obj = nullptr;
    return kNoInterface;
}

const IHostApplicationVtbl contextVtbl = {contextQuery, contextAddRef, contextRelease, contextName, contextCreate};

}  // namespace

CountingHandler::CountingHandler() { vtbl = &handlerVtbl; }
HostContext::HostContext() { vtbl = &contextVtbl; }

// ---------------------------------------------------------------- mono block

MonoBlock::MonoBlock(int numSamples)
    : in((size_t)(numSamples > 0 ? numSamples : 0) + guard, untouched),
      out((size_t)(numSamples > 0 ? numSamples : 0) + guard, untouched) {
    inPtr = in.data();
    outPtr = out.data();
    // Keeps the number as given, even when negative, while the buffers above treat a negative size
    // as 0 and still get their guard.
    data.numSamples = numSamples;
    data.symbolicSampleSize = kSample32;
    prepare();
}

// Rewrites only the fields below. numSamples stays as the test set it, so a block changed to 0
// samples remains a parameter flush. The pointers lead to this object's own members and are valid
// only while it stays in place.
ProcessData* MonoBlock::prepare(IParameterChanges* changes) {
    inBus.numChannels = 1;
    inBus.channelBuffers32 = &inPtr;
    outBus.numChannels = 1;
    outBus.channelBuffers32 = &outPtr;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = changes;
    return &data;
}

void MonoBlock::fillOut(float value) {
    // Covers the guard region as well, which afterwards holds `value` instead of `untouched`.
    for (float& v : out) v = value;
}

// ---------------------------------------------------------- the bundle

std::string bundleUnderTest() {
    const char* env = std::getenv("HV_BUNDLE");
    // An empty variable counts as unset.
    return env && *env ? env : HV_DEFAULT_BUNDLE;
}

std::string moduleFileUnderTest() { return LoadedModule::moduleFileOf(bundleUnderTest()); }

namespace {

struct EnteredModule {
    LoadedModule module;
    bool entered = false;
    std::string error;
    EnteredModule() {
        std::string path = moduleFileUnderTest();
        if (!module.load(path)) {
            error = module.error();
            return;
        }
        entered = module.enter();
        if (!entered) error = "module entry failed for " + path;
    }
    // Exit pairs only with a successful entry. This body runs before the `module` member is
    // destroyed, so the exit call comes while the module is still held.
    ~EnteredModule() {
        if (entered) module.exit();
    }
};

}  // namespace

void expectQueryAnswer(FUnknown* face, const Uid& iid, void* expected) {
    // Starts from a non-null marker, so a refused query passes only if the callee really cleared
    // the pointer.
    void* out = (void*)0x1;
    const tresult r = face->vtbl->queryInterface(face, iidOf(iid), &out);
    EXPECT_EQ(r, expected ? kResultOk : kNoInterface);
    EXPECT_EQ(out, expected);
}

IPluginFactory3* loadedFactory() {
    // Built on the first call and kept until the program ends. A failed load is not retried; each
    // later call reports the stored error again.
    static EnteredModule loaded;
    if (!loaded.entered) {
        ADD_FAILURE() << loaded.error;
        return nullptr;
    }
    IPluginFactory3* factory = loaded.module.getPluginFactory();
    if (!factory) ADD_FAILURE() << "GetPluginFactory returned null";
    return factory;
}

Processor::Processor(IPluginFactory3* factory) {
    if (!factory) return;
    void* obj = nullptr;
    // Creation and the query below each yield a reference, which the destructor gives back
    // separately. With a null factory both faces stay null, and the other methods must not be
    // called.
    EXPECT_EQ(factory->vtbl->createInstance(factory, fid(pluginCid), fid(IComponent_iid), &obj), kResultOk);
    component = (IComponent*)obj;
    if (!component) return;
    EXPECT_EQ(component->vtbl->queryInterface(component, (const int8*)IAudioProcessor_iid.bytes, &obj), kResultOk);
    audio = (IAudioProcessor*)obj;
}

Processor::~Processor() {
    // The `context` member is destroyed after this body, so the plug-in can still release its host
    // reference during these calls.
    if (audio) audio->vtbl->release(audio);
    if (component) component->vtbl->release(component);
}

// A failed ASSERT returns from this function only, so the caller goes on unless it checks for a
// fatal failure, as the render hash test does.
void Processor::prepare(double sampleRate, int32 maxBlock) {
    ASSERT_EQ(initialize(), kResultOk);
    ASSERT_EQ(component->vtbl->activateBus(component, kAudio, kInput, 0, 1), kResultOk);
    ASSERT_EQ(component->vtbl->activateBus(component, kAudio, kOutput, 0, 1), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, maxBlock, sampleRate};
    ASSERT_EQ(audio->vtbl->setupProcessing(audio, &setup), kResultOk);
    ASSERT_EQ(component->vtbl->setActive(component, 1), kResultOk);
}

tresult Processor::setState(float hz) { return setStateBytes(floatBytes(hz)); }

tresult Processor::setStateBytes(std::vector<uint8_t> bytes) {
    MemoryStream stream(std::move(bytes));
    return component->vtbl->setState(component, stream.stream());
}

std::vector<uint8_t> Processor::stateBytes() {
    MemoryStream stream;
    if (component->vtbl->getState(component, stream.stream()) != kResultOk) return {};
    return stream.bytes;
}

float Processor::stateHz() {
    std::vector<uint8_t> bytes = stateBytes();
    // A state of any length other than 4 bytes also gives NaN, which compares unequal to every
    // expected cutoff.
    if (bytes.size() != 4) return std::numeric_limits<float>::quiet_NaN();
    float v;
    std::memcpy(&v, bytes.data(), 4);
    return v;
}

Controller::Controller(IPluginFactory3* factory) {
    if (!factory) return;
    void* obj = nullptr;
    EXPECT_EQ(factory->vtbl->createInstance(factory, fid(controllerCid), fid(IEditController_iid), &obj), kResultOk);
    edit = (IEditController*)obj;
}

Controller::~Controller() {
    if (edit) edit->vtbl->release(edit);
}

// ------------------------------------------------------------------ helpers

std::vector<uint8_t> floatBytes(float value) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

bool allZeroBits(const float* samples, size_t n) {
    for (size_t i = 0; i < n; i++) {
        uint32_t bits;
        // Compares bits because -0.0f == 0.0f is true, while -0.0f has its sign bit set and must
        // fail here. An empty range returns true.
        std::memcpy(&bits, &samples[i], 4);
        if (bits != 0) return false;
    }
    return true;
}

std::string utf8(const TChar* text) {
    std::string s;
    // Works per UTF-16 unit, so a surrogate pair becomes two question marks.
    for (; *text; text++) s += *text < 0x80 ? (char)*text : '?';
    return s;
}

std::u16string utf16(const char* text) {
    std::u16string s;
    // Going through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
    // 0x00E9, not 0xFFE9. Multi-byte UTF-8 is not decoded.
    for (; *text; text++) s += (char16_t)(unsigned char)*text;
    return s;
}

// Inverse of the exponential mapping below: 20 Hz gives 0, 20000 Hz gives 1 and about 632.5 Hz
// gives 0.5. `hz` must be positive; values outside that range land outside 0 to 1.
double normalizedFor(double hz) { return std::log(hz / 20.0) / std::log(1000.0); }

float storedCutoff(double normalized) {
    double hz = 20.0 * std::exp(normalized * std::log(1000.0));
    // Clamping in Hz handles out-of-range input: 1.5 maps to about 632456 and becomes 20000, -0.5
    // maps to about 0.63 and becomes 20. It also absorbs rounding at the ends.
    if (hz < 20.0) hz = 20.0;
    if (hz > 20000.0) hz = 20000.0;
    return (float)hz;
}

std::vector<float> noise(int n, uint32_t seed) {
    std::vector<float> s((size_t)n);
    for (float& v : s) {
        seed = seed * 1664525u + 1013904223u;
        // Keeps the top 24 bits with their sign, which a float holds exactly, and divides by 2^23,
        // so no rounding occurs. Seed 0 steps to 1013904223, shifts to 3960563 and gives about
        // 0.472.
        v = (float)((int32_t)seed >> 8) / 8388608.0f;
    }
    return s;
}

}  // namespace hv_test
